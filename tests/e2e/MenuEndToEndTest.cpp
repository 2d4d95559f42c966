// The real Installer on an X server of its own: About chosen from the keyboard in the application
// menu of the main window's menu bar, the about window closed with its accelerator, and Quit by its
// accelerator.

#include "ScreenShot.h"
#include "ScriptValues.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>

TEST(MenuEndToEnd, AboutFromTheKeyboardShowsTheAboutWindowCloseHidesItAndQuitEndsWithStatus0) {
    support::TempDir out;
    auto r = onXServer("menu-run.sh", support::installerExe(), out.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto printed = [&](const std::string& line) { return r.out.find(line + "\n") != std::string::npos; };
    EXPECT_TRUE(printed("MENU_OPEN")) << "F10 opens the first menu\n" << r.out;
    // 284 x 186 (no window manager: no frame), centred on the screen.
    EXPECT_TRUE(printed("ABOUT_X=" + std::to_string((1440 - 284) / 2))) << r.out;
    EXPECT_TRUE(printed("ABOUT_Y=" + std::to_string((900 - 186) / 2))) << r.out;
    EXPECT_TRUE(printed("ABOUT_HIDDEN")) << r.out;
    EXPECT_TRUE(printed("RUNNING")) << "closing the about window ends nothing\n" << r.out;
    EXPECT_TRUE(printed("EXIT=0")) << r.out;

    // The about window's content: the whole of the icon's shield, then the two lines inside it.
    QImage shot(QString::fromStdString(out / "about.png"));
    const QImage icon(QString::fromStdString(support::bundleResourcesDir() + "/icon.png"));
    ASSERT_FALSE(shot.isNull());
    ASSERT_FALSE(icon.isNull());
    const QRect about((1440 - 284) / 2, (900 - 186) / 2, 284, 186);
    EXPECT_EQ(shieldRows(shot, about), shieldRows(icon, icon.rect()));
    EXPECT_LT(lowestTextRow(shot, about), about.bottom() - 1);
}
