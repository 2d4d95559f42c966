// The real Installer under a real window manager (openbox on an X server of its own), where the
// outer size of a window differs from its inside: placement by the frame on a large and on a small
// screen, the buttons the windows ask for, the window icon, the about window's outer size, content
// and blank title, About after a minimise, and no zombie child of the interface.

#include "ScreenShot.h"
#include "ScriptValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

Rect rectOf(const std::string& value) {
    Rect r;
    std::istringstream in(value);
    in >> r.x >> r.y >> r.width >> r.height;
    return r;
}

std::string frame(int x, int y, int width, int height) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height);
}

struct Screen {
    const char* name;
    int width, height;
};

void PrintTo(const Screen& screen, std::ostream* os) {
    *os << screen.width << "x" << screen.height;
}

class WindowManagerEndToEnd : public testing::TestWithParam<Screen> {};

TEST_P(WindowManagerEndToEnd, WindowsArePlacedByTheirFrameAndShowTheirWholeContent) {
    const Screen screen = GetParam();
    support::TempDir out;
    auto r = onXServer("wm-run.sh", support::installerExe(), out.path(),
                       std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto values = valuesOf(r.out);

    // openbox's frame is 1, 1, 20, 1 around the 620 x 437 inside: outer 622 x 458, centred and
    // then 63 up by that outer size; on a screen too small for that, its title bar at the top.
    const Rect main = rectOf(values["MAIN_FRAME"]);
    EXPECT_GT(main.width, 620) << "the window manager framed the window\n" << r.out;
    EXPECT_EQ(main.x, (screen.width - main.width) / 2) << r.out;
    EXPECT_EQ(main.y, std::max(0, (screen.height - main.height) / 2 - 63)) << r.out;

    // Fixed-size windows ask for no maximise button nor the function, and carry the game's icon.
    EXPECT_TRUE(offersNoMaximise(values["MAIN_MOTIF"])) << values["MAIN_MOTIF"];
    EXPECT_TRUE(offersNoMaximise(values["ABOUT_MOTIF"])) << values["ABOUT_MOTIF"];
    const QImage icon(QString::fromStdString(support::bundleResourcesDir() + "/icon.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(values["MAIN_ICON"], std::to_string(icon.width()) + " x " + std::to_string(icon.height()));

    // The about window: 284 x 186 frame included, centred.
    EXPECT_EQ(values["ABOUT_FRAME"], frame((screen.width - 284) / 2, (screen.height - 186) / 2, 284, 186))
        << r.out;
    // No text in the title bar, neither the application's name nor the window manager's own.
    EXPECT_EQ(values["ABOUT_NAME"], "[ ]") << r.out;
    EXPECT_EQ(values["ABOUT_VISIBLE_NAME"], "[ ]") << r.out;

    // Inside the frame's smaller client area, under its menu bar: every row of the icon's shield,
    // and the version line ending above the bottom edge.
    const QImage shot(QString::fromStdString(out / "about.png"));
    ASSERT_FALSE(shot.isNull());
    const Rect c = rectOf(values["ABOUT_CLIENT"]);
    const QRect client(c.x, c.y, c.width, c.height);
    ASSERT_LT(c.height, 186) << r.out;
    EXPECT_EQ(shieldRows(shot, client), shieldRows(icon, icon.rect())) << "the whole picture";
    const int textBottom = lowestTextRow(shot, client);
    EXPECT_GT(textBottom, client.top() + client.height() / 2) << "the version line is there";
    EXPECT_LT(textBottom, client.bottom() - 1) << "and ends inside the client area";

    EXPECT_TRUE(values.count("ABOUT_ICONIC")) << r.out;
    EXPECT_TRUE(values.count("ABOUT_RESTORED")) << "About brings a minimised about window back\n" << r.out;
    EXPECT_TRUE(values.count("ABOUT_ACTIVE")) << r.out;

    // The user-name query's child is reaped, not left as a zombie for the life of the interface.
    EXPECT_EQ(values["ZOMBIES"], "") << r.out;
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowManagerEndToEnd,
                         testing::Values(Screen{"Large", 1280, 1024}, Screen{"Small", 800, 480}),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
