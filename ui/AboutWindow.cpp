#include "ui/AboutWindow.h"

#include "engine/resources/InstallerResources.h"
#include "ui/CenterLayout.h"
#include "ui/InstallerApplication.h"
#include "ui/WindowFrame.h"
#include "ui/WizardPanel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <mutex>

namespace tarnhold {

namespace {

QLabel* textLabel(const QString& text, int style, int size, int topGap) {
    auto* label = new QLabel(text);
    label->setFont(InstallerResources::font(style, size));
    label->setContentsMargins(0, topGap, 0, 0);
    return label;
}

} // namespace

AboutWindow* AboutWindow::instance() {
    static std::mutex lock;
    static AboutWindow* window = nullptr;
    std::lock_guard guard(lock);
    if (!window)
        window = new AboutWindow;
    return window;
}

AboutWindow::AboutWindow() {
    setWindowTitle(QString());
    windowFrame::withoutMaximiseButton(this);

    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* icon = new QLabel;
    if (auto picture = InstallerResources::image(InstallerResources::ICON))
        icon->setPixmap(QPixmap::fromImage(*picture));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(
        textLabel(QStringLiteral("Tarnhold II 1.8.4 Installer"), InstallerResources::BOLD, 14, 13), 0,
        Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Version 1.8.4"), InstallerResources::PLAIN, 10, 9), 0,
                      Qt::AlignHCenter);

    auto* content = new QWidget;
    auto* centre = new CenterLayout(content);
    centre->addWidget(panel);
    setCentralWidget(content);

    setMenuBar(InstallerApplication::buildMenuBar(this, true));
    setFixedSize(WIDTH, HEIGHT);
    windowFrame::placeFramed(this, [this](const QMargins& frame) { place(frame); });
    windowFrame::showNoTitle(this);
}

void AboutWindow::place(const QMargins& frame) {
    setFixedSize(QSize(WIDTH, HEIGHT).shrunkBy(frame));
    windowFrame::moveFrameTo(
        this, windowFrame::topLeftInsideAvailableArea(windowFrame::centredOnScreen(QSize(WIDTH, HEIGHT))),
        frame);
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    // Hidden rather than closed, so the process never takes it for its last window closing.
    event->ignore();
    hide();
}

bool WizardPanel::handleAboutEvent() {
    AboutWindow* about = AboutWindow::instance();
    // A minimised window is restored: show alone leaves it in the Dock.
    if (about->isMinimized())
        about->showNormal();
    else
        about->show();
    about->raise();
    about->activateWindow();
    return true;
}

} // namespace tarnhold
