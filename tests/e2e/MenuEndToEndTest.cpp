// The real Installer on an X server of its own: About chosen in the application menu of the main
// window's menu bar, the about window closed with its accelerator, and Quit by its accelerator.

#include "ScriptValues.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>

TEST(MenuEndToEnd, AboutShowsTheAboutWindowCloseHidesItAndQuitEndsWithStatus0) {
    support::TempDir out;
    auto r = onXServer("menu-run.sh", support::installerExe(), out.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto printed = [&](const std::string& line) { return r.out.find(line + "\n") != std::string::npos; };
    // 284 x 186 (no window manager: no frame), centred on the screen.
    EXPECT_TRUE(printed("ABOUT_X=" + std::to_string((1440 - 284) / 2))) << r.out;
    EXPECT_TRUE(printed("ABOUT_Y=" + std::to_string((900 - 186) / 2))) << r.out;
    EXPECT_TRUE(printed("ABOUT_HIDDEN")) << r.out;
    EXPECT_TRUE(printed("RUNNING")) << "closing the about window ends nothing\n" << r.out;
    EXPECT_TRUE(printed("EXIT=0")) << r.out;

    // The about window's content: the icon's blue shield at the top centre of the window.
    QImage shot(QString::fromStdString(out / "about.png"));
    ASSERT_FALSE(shot.isNull());
    QColor shield = shot.pixelColor((1440 - 284) / 2 + 142 - 40, (900 - 186) / 2 + 60);
    EXPECT_GT(shield.blue(), shield.red() + 40) << shield.name().toStdString();
}
