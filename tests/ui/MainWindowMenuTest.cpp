// The menus with the real main window: its Window entry in both bars, Minimize in the about window,
// and the application menu's About and Quit once the window is built.

#include "UiTestSupport.h"
#include "compat/AppKit.h"
#include "ui/AboutWindow.h"
#include "ui/CocoaUIEnhancer.h"
#include "ui/InstallerApplication.h"
#include "ui/OSXAdapter.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarnhold;
using uitest::activate;
using uitest::itemsOf;

namespace {

// The process's main window, built once as the interface builds it.
QMainWindow* mainWindow() {
    if (!InstallerApplication::mainFrame()) {
        support::loadCatalogueOnce();
        InstallerApplication::buildMainWindow();
    }
    return InstallerApplication::mainFrame();
}

TEST(MainWindowMenu, TheWindowEntryNamesTheMainWindowCheckedOnlyInItsOwnBar) {
    QMainWindow* main = mainWindow();
    QAction* mainEntry = itemsOf(main->menuBar(), 3).at(3);
    // A bar of the about window's kind built now (the about window of this process may be older).
    QMainWindow aboutKind;
    aboutKind.setMenuBar(InstallerApplication::buildMenuBar(&aboutKind, true));
    QAction* aboutEntry = itemsOf(aboutKind.menuBar(), 3).at(3);
    EXPECT_EQ(mainEntry->text(), "Tarnhold II 1.8.4 Installer");
    EXPECT_EQ(aboutEntry->text(), "Tarnhold II 1.8.4 Installer");
    EXPECT_TRUE(mainEntry->isChecked());
    EXPECT_FALSE(aboutEntry->isChecked());
}

TEST(MainWindowMenu, TheEntryBringsTheMainWindowBack) {
    QMainWindow* main = mainWindow();
    AboutWindow* about = AboutWindow::instance();
    QAction* mainEntry = itemsOf(main->menuBar(), 3).at(3);
    QAction* aboutEntry = itemsOf(about->menuBar(), 3).at(3);
    activate(main);

    mainEntry->trigger(); // not minimised: nothing but the mark
    EXPECT_TRUE(mainEntry->isChecked());
    EXPECT_TRUE(main->isActiveWindow());

    main->showMinimized();
    mainEntry->trigger();
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(mainEntry->isChecked());

    activate(about);
    aboutEntry->trigger(); // from the about window: to the front even when not minimised
    EXPECT_TRUE(QTest::qWaitForWindowActive(main));
    main->showMinimized();
    activate(about);
    aboutEntry->trigger();
    EXPECT_FALSE(main->isMinimized());
    EXPECT_FALSE(aboutEntry->isChecked());
    about->hide();
}

TEST(MainWindowMenu, MinimizeInTheAboutWindowMinimisesOnlyIt) {
    QMainWindow* main = mainWindow();
    AboutWindow* about = AboutWindow::instance();
    main->showNormal();
    // From the main window, so that the about window's activation is news to the application.
    activate(main);
    activate(about);
    QTest::keyClick(about, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(about->isMinimized());
    EXPECT_FALSE(main->isMinimized());
    about->showNormal();
    about->hide();
}

TEST(MainWindowMenu, AboutInTheApplicationMenuShowsTheAboutWindowOnceTheMainWindowIsBuilt) {
    QMainWindow* main = mainWindow();
    // Other tests of this process point About elsewhere; the start-up's registration once more.
    OSXAdapter::setAboutHandler(main->centralWidget(), "handleAboutEvent");
    OSXAdapter::setQuitEnabled(true);
    auto app = itemsOf(main->menuBar(), 0);
    EXPECT_TRUE(app.at(CocoaUIEnhancer::kQuitMenuItem)->isEnabled());
    QAction* about = app.at(CocoaUIEnhancer::kAboutMenuItem);
    ASSERT_TRUE(about->isEnabled()) << "the wizard panel's handleAboutEvent is registered by name";
    AboutWindow::instance()->hide();
    about->trigger();
    EXPECT_TRUE(AboutWindow::instance()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(AboutWindow::instance()));
    AboutWindow::instance()->hide();
}

} // namespace
