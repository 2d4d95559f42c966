/*
 * Filters the watched window's events: a close becomes a question to the panel, and others pass.
 */
#include "ui/MainWindowCloseHandler.h"

#include "ui/WizardPanel.h"

#include <QEvent>

namespace tarnhold {

MainWindowCloseHandler::MainWindowCloseHandler(WizardPanel* panel, QObject* parent)
    : QObject(parent), panel_(panel) {}

bool MainWindowCloseHandler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    event->ignore();
    panel_->quitIfAllowed();
    // True keeps the event from the window's own close handling.
    return true;
}

} // namespace tarnhold
