#pragma once
// The interface process: the wizard window on the main thread's event loop, and the small
// application-wide services the pages use.

#include <QString>

class QAction;
class QMainWindow;
class QMenuBar;

namespace tarnhold {

class InstallerApplication {
public:
    // Runs the interface on the calling (main) thread until the process ends; the exit status.
    static int launch();
    // Builds and shows the main window; a task on the event thread.
    static void buildMainWindow();
    // The main window, or none before it exists.
    static QMainWindow* mainFrame();
    // Administrator rights through the system's authentication (asks at most until granted once).
    static bool requestAdminRights();

    // The File, Edit and Window menus of a window (the about window's with forAbout set).
    static QMenuBar* buildMenuBar(QMainWindow* window, bool forAbout);
    // A disabled item with the text and the accelerator menu-shortcut + key.
    static QAction* disabledEditItem(const QString& text, int key);

    // "You have chosen to <action> in the folder "<name>" on the volume "<volume>"."
    static QString choiceSummary(const QString& folder, const QString& action);
};

} // namespace tarnhold
