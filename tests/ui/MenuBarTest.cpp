// Menu bars of the main and about windows: menus, items, accelerators, the application menu they
// mirror, and what Close, Minimize and the Window entry do.

#include "ui/MenuBar.h"
#include "UiTestSupport.h"
#include "compat/AppKit.h"
#include "ui/CocoaUIEnhancer.h"
#include "ui/InstallerApplication.h"
#include "ui/MainWindowCloseHandler.h"
#include "ui/OSXAdapter.h"
#include "ui/WizardPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tarnhold;
using uitest::activate;
using uitest::itemsOf;

namespace {

// A window whose close requests are counted and refused.
class Observed : public QMainWindow {
public:
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        // Refusing the event keeps the window visible, so one window can receive several close
        // requests in a test.
        event->ignore();
    }
};

// Portable text spells modifiers the same way on each platform and in each language, so the
// results can be compared with fixed strings such as Ctrl+Q.
QString keys(const QAction* action) {
    return action->shortcut().toString(QKeySequence::PortableText);
}

// The parameter is passed to buildMenuBar: true for the about window's bar, false for the main
// window's.
class MenuBarOf : public testing::TestWithParam<bool> {};

TEST_P(MenuBarOf, HasTheApplicationMenuThenFileEditAndWindow) {
    const bool forAbout = GetParam();
    Observed window;
    QMenuBar* bar = InstallerApplication::buildMenuBar(&window, forAbout);

    QStringList titles;
    for (QAction* menu : bar->actions())
        titles << menu->text();
    // Each title's first letter underlined: Alt with it opens the menu.
    EXPECT_EQ(titles, QStringList({"&Installer", "&File", "&Edit", "&Window"}));

    auto app = itemsOf(bar, 0);
    ASSERT_EQ(app.size(), 11);
    EXPECT_EQ(app[0]->text(), "About Installer");
    EXPECT_EQ(app[2]->text(), "Preferences\u2026");
    EXPECT_EQ(app[10]->text(), "Quit Installer");
    EXPECT_EQ(keys(app[10]), "Ctrl+Q");
    // Items 6 to 8 are covered by the count of 11 alone.
    for (int separator : {1, 3, 5, 9})
        EXPECT_TRUE(app[separator]->isSeparator()) << separator;
    ASSERT_NE(app[4]->menu(), nullptr);
    EXPECT_EQ(app[4]->text(), "Services");
    EXPECT_FALSE(app[4]->isEnabled()) << "an empty Services menu is shown disabled";

    auto file = itemsOf(bar, 1);
    ASSERT_EQ(file.size(), 1);
    EXPECT_EQ(file[0]->text(), "Close");
    EXPECT_EQ(keys(file[0]), "Ctrl+W");
    EXPECT_TRUE(file[0]->isEnabled());

    auto edit = itemsOf(bar, 2);
    ASSERT_EQ(edit.size(), 3);
    const char* editTexts[] = {"Cut", "Copy", "Paste"};
    const char* editKeys[] = {"Ctrl+X", "Ctrl+C", "Ctrl+V"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(edit[i]->text(), editTexts[i]);
        EXPECT_EQ(keys(edit[i]), editKeys[i]);
        EXPECT_FALSE(edit[i]->isEnabled()) << editTexts[i];
    }

    auto windowMenu = itemsOf(bar, 3);
    ASSERT_EQ(windowMenu.size(), 4);
    EXPECT_EQ(windowMenu[0]->text(), "Minimize");
    EXPECT_EQ(keys(windowMenu[0]), "Ctrl+M");
    EXPECT_EQ(windowMenu[1]->text(), "Zoom");
    EXPECT_FALSE(windowMenu[1]->isEnabled());
    EXPECT_TRUE(windowMenu[1]->shortcut().isEmpty());
    EXPECT_TRUE(windowMenu[2]->isSeparator());
    EXPECT_TRUE(windowMenu[3]->isCheckable());
    EXPECT_EQ(windowMenu[3]->isChecked(), !forAbout);
    // Choosing the entry toggles it; the main window's bar keeps the mark, the about window's not.
    windowMenu[3]->trigger();
    // trigger() flips a checkable action before its handlers run, so the mark has to be put back
    // after each choice. Checking after one and after two triggers matters: a plain toggle would
    // be wrong after the first and look right after the second.
    EXPECT_EQ(windowMenu[3]->isChecked(), !forAbout);
    windowMenu[3]->trigger();
    EXPECT_EQ(windowMenu[3]->isChecked(), !forAbout);
}

// Bool() supplies false, then true; the lambda turns them into the readable test names MainWindow
// and AboutWindow.
INSTANTIATE_TEST_SUITE_P(Windows, MenuBarOf, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "AboutWindow" : "MainWindow");
});

TEST(MenuBar, EveryBarShowsTheApplicationMenusCurrentState) {
    Observed first, second;
    QMenuBar* a = InstallerApplication::buildMenuBar(&first, false);
    QMenuBar* b = InstallerApplication::buildMenuBar(&second, true);
    // One call has to reach both bars, whichever window each was built for. Ending with true
    // leaves Quit enabled.
    for (bool enabled : {false, true}) {
        OSXAdapter::setQuitEnabled(enabled);
        for (QMenuBar* bar : {a, b}) {
            EXPECT_EQ(itemsOf(bar, 0)[CocoaUIEnhancer::kQuitMenuItem]->isEnabled(), enabled);
            EXPECT_FALSE(itemsOf(bar, 0)[CocoaUIEnhancer::kPreferencesMenuItem]->isEnabled());
        }
    }
    // A QAction serves as a ready-made target: its trigger slot takes no parameters and can be
    // found by name, and its triggered signal lets the call be counted.
    QAction trigger;
    int abouts = 0;
    QObject::connect(&trigger, &QAction::triggered, [&] { ++abouts; });
    OSXAdapter::setAboutHandler(&trigger, "trigger");
    QAction* about = itemsOf(b, 0)[CocoaUIEnhancer::kAboutMenuItem];
    EXPECT_TRUE(about->isEnabled());
    about->trigger();
    EXPECT_EQ(abouts, 1);
}

TEST(MenuBar, F10AndAltWithTheUnderlinedLetterOpenMenusAndAboutIsChosenByKeys) {
    Observed window;
    window.setMenuBar(InstallerApplication::buildMenuBar(&window, false));
    QMenuBar* bar = window.menuBar();
    QAction trigger;
    int abouts = 0;
    QObject::connect(&trigger, &QAction::triggered, [&] { ++abouts; });
    OSXAdapter::setAboutHandler(&trigger, "trigger");
    activate(&window);
    // Gives null when no popup is open, which the waits below rely on.
    const auto openMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };

    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int menu;
    } rows[] = {
        {"F10", Qt::Key_F10, Qt::NoModifier, 0},  {"Alt+I", Qt::Key_I, Qt::AltModifier, 0},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, 1}, {"Alt+E", Qt::Key_E, Qt::AltModifier, 2},
        {"Alt+W", Qt::Key_W, Qt::AltModifier, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::keyClick(&window, row.key, row.modifiers);
        // ASSERT, because the lines below dereference the open menu.
        ASSERT_TRUE(uitest::waitFor([&] { return openMenu() != nullptr; }, 2000));
        EXPECT_EQ(openMenu(), bar->actions().at(row.menu)->menu());
        openMenu()->close();
        // Lets the closing finish, so that the next row's wait cannot be met by this row's menu.
        QApplication::processEvents();
    }

    // F10, then Down to the first item, About, and Return.
    QTest::keyClick(&window, Qt::Key_F10);
    ASSERT_TRUE(uitest::waitFor([&] { return openMenu() != nullptr; }, 2000));
    // The keys go to the popup itself, as QTest sends an event straight to the widget it is given.
    QTest::keyClick(openMenu(), Qt::Key_Down);
    QTest::keyClick(openMenu(), Qt::Key_Return);
    EXPECT_TRUE(uitest::waitFor([&] { return abouts == 1; }, 2000));
    EXPECT_EQ(openMenu(), nullptr);
}

TEST(MenuBar, QuitEndsTheEventLoopWithoutAskingTheWindows) {
    Observed window;
    QMenuBar* bar = InstallerApplication::buildMenuBar(&window, false);
    OSXAdapter::setQuitEnabled(true);
    // Queued, so that it runs once exec() has started; a request to quit made before the loop runs
    // would have no effect.
    QTimer::singleShot(0, [&] { itemsOf(bar, 0)[CocoaUIEnhancer::kQuitMenuItem]->trigger(); });
    // If Quit does not work, the loop ends after ten seconds with status 1 and the check on exec()
    // fails instead of hanging.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    window.show(); // a window that refuses to close does not hold the application
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // A Quit that first closed the windows would have been counted here.
    EXPECT_EQ(window.closeRequests, 0);
}

TEST(MenuBar, CloseAndItsAcceleratorSendTheWindowACloseRequest) {
    Observed window;
    window.setMenuBar(InstallerApplication::buildMenuBar(&window, true));
    activate(&window);
    itemsOf(window.menuBar(), 1)[0]->trigger();
    EXPECT_EQ(window.closeRequests, 1);
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(window.closeRequests, 2);
    EXPECT_TRUE(window.isVisible());
}

TEST(MenuBar, DisabledEditItemsAcceleratorsDoNothing) {
    Observed window;
    window.setMenuBar(InstallerApplication::buildMenuBar(&window, false));
    int fired = 0;
    for (QAction* item : itemsOf(window.menuBar(), 2))
        QObject::connect(item, &QAction::triggered, [&] { ++fired; });
    // Shortcuts reach the active window's actions; without this step the count would be zero even
    // for enabled items.
    activate(&window);
    for (Qt::Key key : {Qt::Key_X, Qt::Key_C, Qt::Key_V})
        QTest::keyClick(&window, key, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
}

TEST(MenuBar, MinimizeActsOnlyOnItsOwnWindowWhenActive) {
    Observed window, other;
    window.setMenuBar(InstallerApplication::buildMenuBar(&window, true));
    QAction* minimize = itemsOf(window.menuBar(), 3)[0];
    other.show();
    // The other window is active now, so Minimize has to leave its own window alone although the
    // action is triggered directly.
    activate(&other);
    minimize->trigger();
    EXPECT_FALSE(window.isMinimized()) << "not the active window";
    activate(&window);
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(other.isMinimized());
}

TEST(MenuBar, CloseInTheMainWindowIsDecidedByTheWizard) {
    support::loadCatalogueOnce();
    QMainWindow window;
    auto* panel = new WizardPanel;
    // The filter sees the close event before the window does, so it can decide by the panel's quit
    // setting whether the window may close.
    window.installEventFilter(new MainWindowCloseHandler(panel, &window));
    window.setCentralWidget(panel);
    window.setMenuBar(InstallerApplication::buildMenuBar(&window, false));
    activate(&window);
    panel->setQuitAllowed(false);
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    itemsOf(window.menuBar(), 1)[0]->trigger();
    EXPECT_TRUE(window.isVisible());
    panel->setQuitAllowed(true);
    // EXPECT_EXIT runs the key press in a child process, since an allowed close ends the process
    // with status 0. Quitting must be allowed beforehand, as the child starts from the state the
    // test has reached.
    EXPECT_EXIT(QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier), testing::ExitedWithCode(0), "");
}

} // namespace
