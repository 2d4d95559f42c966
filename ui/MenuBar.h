#pragma once
// The actions of the File and Window menus that every window's menu bar carries.

#include <QAction>
#include <QKeySequence>

class QMainWindow;

namespace tarnhold {

// The key with the menu-shortcut modifier (Command on Mac OS X, Control elsewhere) and any others.
QKeySequence menuShortcut(Qt::Key key, Qt::KeyboardModifiers extra = {});

// A menu title with its first letter underlined: Alt with that letter opens the menu.
QString withMnemonic(const QString& title);

// "Close" (menu-shortcut + W): a close request to the window, which its own close handling decides.
class CloseWindowAction : public QAction {
public:
    CloseWindowAction(QMainWindow* window, QObject* parent);
};

// "Minimize" (menu-shortcut + M): minimises the window when it is the active one.
class MinimizeWindowAction : public QAction {
public:
    MinimizeWindowAction(QMainWindow* window, QObject* parent);
};

// The Window menu's entry for the main window: brings the main window to the front when chosen in
// the about window's menu or while it is minimised, and keeps the entry checked only in the main
// window's own menu.
class WindowMenuEntryHandler : public QObject {
public:
    WindowMenuEntryHandler(bool forAbout, QAction* windowEntry);
    void handle();

private:
    bool forAbout_;
    QAction* windowEntry_;
};

} // namespace tarnhold
