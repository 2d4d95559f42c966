// The main window as buildMainWindow makes it, each case in a fresh process (there is one main
// window per process).

#include "ui/InstallerApplication.h"
#include "TestCatalogue.h"
#include "TestSupport.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/resources/InstallerResources.h"
#include "ui/WizardPanel.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

using namespace tarnhold;

// Builds the real main window and checks its title, colour, represented file, first wizard page,
// fixed size and position. The process started by the test runner just launches one child per
// case, passing the case name, and checks exit status and error output; the child looks its case
// up by that name and makes the window. The executable path has to be set before buildMainWindow,
// since the represented file is expected to follow from it.
TEST(InstallerApplication, BuildMainWindowMakesTheFixedCentredWizardWindow) {
    struct Case {
        const char* name;
        std::string executable;
        std::string representedFile;
    };
    // The expected bundle is the MacOS directory with "/Contents/MacOS" cut off its end:
    // /a/Installer.app/Contents/MacOS gives /a/Installer.app. The second case expects an empty
    // path.
    const Case cases[] = {
        {"installer bundle exists", support::installerExe(),
         support::bundleMacOSDir().substr(0, support::bundleMacOSDir().size() -
                                                 std::string("/Contents/MacOS").size())},
        {"nothing at the installer location", "/nonexistent/Installer.app/Contents/MacOS/Installer", ""},
    };
    if (!support::isRerun()) {
        for (const auto& tc : cases) {
            auto r = support::rerunCurrentTest({}, tc.name);
            EXPECT_EQ(r.status, 0) << tc.name << "\n" << r.out << r.err;
            // The About operation was found by name: nothing was printed about it.
            EXPECT_EQ(r.err.find("Error"), std::string::npos) << tc.name << r.err;
        }
        return;
    }
    const Case* tc = nullptr;
    for (const auto& c : cases)
        if (support::rerunArg() == c.name)
            tc = &c;
    ASSERT_NE(tc, nullptr);
    support::loadCatalogueOnce();
    setExecutablePath(tc->executable);
    EXPECT_EQ(InstallerApplication::mainFrame(), nullptr);

    InstallerApplication::buildMainWindow();
    QMainWindow* window = InstallerApplication::mainFrame();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Tarnhold II 1.8.4 Installer");
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(241, 240, 236));
    EXPECT_EQ(window->windowFilePath().toStdString(), tc->representedFile);
    EXPECT_NE(window->menuBar(), nullptr);

    auto* panel = qobject_cast<WizardPanel*>(window->centralWidget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), QSize(620, 418));
    EXPECT_NE(panel->currentPage(), nullptr);
    EXPECT_EQ(panel->stepIndex(), 0);
    EXPECT_FALSE(panel->goBackButton()->isEnabled());
    EXPECT_TRUE(panel->isPrerendered());
    // Not resizable: the smallest and the largest size are the size.
    EXPECT_EQ(window->minimumSize(), window->size());
    EXPECT_EQ(window->maximumSize(), window->size());
    // The window is as tall as the 418-pixel panel plus its menu bar, nothing else.
    EXPECT_EQ(window->height(), 418 + window->menuBar()->height());

    QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect frame = window->frameGeometry();
    EXPECT_EQ(frame.x(), (screen.width() - frame.width()) / 2);
    // Centred, then 63 pixels higher. A frame 458 high on a screen 1080 high belongs at (1080 -
    // 458) / 2 - 63 = 248.
    EXPECT_EQ(frame.y(), (screen.height() - frame.height()) / 2 - 63);
}
