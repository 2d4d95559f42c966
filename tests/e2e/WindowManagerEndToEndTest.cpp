// The real Installer under a real window manager (openbox on an X server of its own), where the
// outer size of a window differs from its inside: placement by the frame, the about window's outer
// size and blank title, About after a minimise, and no zombie child of the interface.

#include "ScriptValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string frame(int x, int y, int width, int height) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height);
}

} // namespace

TEST(WindowManagerEndToEnd, WindowsArePlacedByTheirFrameAndAboutComesBackFromTheDock) {
    support::TempDir out;
    auto r = onXServer("wm-run.sh", support::installerExe(), out.path(), "1280x1024");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto values = valuesOf(r.out);

    // openbox's frame is 1, 1, 20, 1 around the 620 x 437 inside: outer 622 x 458, centred and
    // then 63 up by that outer size.
    std::istringstream main(values["MAIN_FRAME"]);
    int x, y, width, height;
    ASSERT_TRUE(main >> x >> y >> width >> height) << r.out;
    EXPECT_GT(width, 620) << "the window manager framed the window";
    EXPECT_EQ(x, (1280 - width) / 2) << r.out;
    EXPECT_EQ(y, (1024 - height) / 2 - 63) << r.out;

    // The about window: 284 x 186 frame included, centred.
    EXPECT_EQ(values["ABOUT_FRAME"], frame((1280 - 284) / 2, (1024 - 186) / 2, 284, 186)) << r.out;
    // No text in the title bar, neither the application's name nor the window manager's own.
    EXPECT_EQ(values["ABOUT_NAME"], "[ ]") << r.out;
    EXPECT_EQ(values["ABOUT_VISIBLE_NAME"], "[ ]") << r.out;

    EXPECT_TRUE(values.count("ABOUT_ICONIC")) << r.out;
    EXPECT_TRUE(values.count("ABOUT_RESTORED")) << "About brings a minimised about window back\n" << r.out;
    EXPECT_TRUE(values.count("ABOUT_ACTIVE")) << r.out;

    // The user-name query's child is reaped, not left as a zombie for the life of the interface.
    EXPECT_EQ(values["ZOMBIES"], "") << r.out;
}
