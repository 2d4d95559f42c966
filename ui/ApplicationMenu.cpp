/*
 * Builds one window's copy of the application menu from the item list that compat::appkit holds,
 * and passes choices back to it by position. The constructor reads titles, separators and
 * shortcuts once; after that refresh() updates nothing but the enabled states. An observer
 * registered at the end of the constructor triggers refresh() on later changes, and the destructor
 * removes it.
 */
#include "ui/ApplicationMenu.h"

#include "compat/AppKit.h"
#include "ui/EventThread.h"
#include "ui/MenuBar.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tarnhold {

namespace {

// What the application's own items do on this desktop.
void installApplicationHandlers() {
    // The static's initializer runs on the first call alone, so further windows' menus do not
    // install the handlers again.
    static const bool installed = [] {
        compat::appkit::setApplicationHandlers({
            // exit, not quit: Qt's quit first asks every window to close, and the windows decide.
            [] { QCoreApplication::exit(0); },
            [] {
                // Open popup menus are top-level widgets too, hence the QMenu test.
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && window->isWindow() && !window->isMinimized() &&
                        !window->inherits("QMenu"))
                        window->showMinimized();
            },
            [] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isMinimized())
                        window->showNormal();
            },
        });
        return true;
    }();
    (void)installed;
}

QKeySequence keyOf(const compat::appkit::MenuItemView& item) {
    // A key equivalent that is empty or longer than one character gives no shortcut. Qt's letter
    // key codes equal the capitals' character codes, so "q" is raised to 'Q' (0x51), which is
    // Qt::Key_Q.
    if (item.keyEquivalent.size() != 1)
        return {};
    const QChar letter = QChar(item.keyEquivalent[0]).toUpper();
    return menuShortcut(Qt::Key(letter.unicode()), item.withOption ? Qt::AltModifier : Qt::NoModifier);
}

} // namespace

ApplicationMenu::ApplicationMenu(QWidget* parent)
    : QMenu(withMnemonic(QString::fromStdString(compat::appkit::applicationMenuTitle())), parent) {
    installApplicationHandlers();
    const auto views = compat::appkit::applicationMenuItems();
    for (int index = 0; index < int(views.size()); ++index) {
        const auto& view = views[size_t(index)];
        QAction* action;
        if (view.separator) {
            action = addSeparator();
        } else if (view.hasSubmenu) {
            // Services: nothing offers services to this program here.
            action = addMenu(QString::fromStdString(view.title))->menuAction();
        } else {
            action = addAction(QString::fromStdString(view.title));
            action->setShortcut(keyOf(view));
            connect(action, &QAction::triggered, this,
                    [index] { compat::appkit::chooseApplicationMenuItem(index); });
        }
        // Separators are appended as well, so position i here and position i in the views mean the
        // same item.
        items_.append(action);
    }
    refresh();
    // A posted refresh can run after this menu is gone; the QPointer is null by then and the task
    // does nothing.
    QPointer<ApplicationMenu> self(this);
    observer_ = compat::appkit::addMenuObserver([self] {
        if (eventThread::isEventThread()) {
            if (self)
                self->refresh();
        } else {
            eventThread::post([self] {
                if (self)
                    self->refresh();
            });
        }
    });
}

ApplicationMenu::~ApplicationMenu() {
    compat::appkit::removeMenuObserver(observer_);
}

void ApplicationMenu::refresh() {
    const auto views = compat::appkit::applicationMenuItems();
    for (int index = 0; index < items_.size() && index < int(views.size()); ++index) {
        // An empty submenu (Services) is shown disabled, as Mac OS X shows one with no services.
        const QMenu* submenu = items_[index]->menu();
        items_[index]->setEnabled(views[size_t(index)].enabled && !(submenu && submenu->isEmpty()));
    }
}

} // namespace tarnhold
