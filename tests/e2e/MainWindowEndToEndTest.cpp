// The real Installer on an X server of its own (xvfb-run): the wizard window as it comes up, and the
// message box of a missing resource (under openbox, which reads the buttons it asks for).

#include "ScriptValues.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

TEST(MainWindowEndToEnd, TheWindowOpensFixedCentredAndPainted) {
    support::TempDir out;
    auto r = onXServer("window-run.sh", support::installerExe(), out.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err << errorOutput(out.path());
    auto values = valuesOf(r.out);
    EXPECT_EQ(values["NAME"], "Tarnhold II 1.8.4 Installer");
    EXPECT_TRUE(values.count("RUNNING")) << r.out;
    int x = std::stoi(values["X"]), y = std::stoi(values["Y"]);
    int width = std::stoi(values["WIDTH"]), height = std::stoi(values["HEIGHT"]);
    // The 620 x 418 content under the menu bar that Qt puts inside the window on Linux.
    EXPECT_EQ(width, 620);
    int menuBar = height - 418;
    EXPECT_GT(menuBar, 0);
    EXPECT_LT(menuBar, 60);
    // No window manager: the outer size is the window's own.
    EXPECT_EQ(x, (1440 - width) / 2);
    EXPECT_EQ(y, (900 - height) / 2 - 63);

    QImage shot(QString::fromStdString(out / "shot.png"));
    QImage background(QString::fromStdString(support::bundleResourcesDir() + "/background.jpg"));
    ASSERT_FALSE(shot.isNull());
    ASSERT_FALSE(background.isNull());
    auto content = [&](int cx, int cy) { return shot.pixelColor(x + cx, y + menuBar + cy); };
    // The background picture where nothing is drawn over it: the corners and below the step list.
    for (QPoint p : {QPoint(2, 2), QPoint(617, 2), QPoint(2, 415), QPoint(100, 300), QPoint(170, 390)})
        EXPECT_TRUE(near(content(p.x(), p.y()), background.pixelColor(p))) << p.x() << "," << p.y();
    // The page area's grey border, and step 0's blue dot.
    EXPECT_TRUE(near(content(181, 200), QColor(128, 128, 128)));
    QColor dot = content(28, 68);
    EXPECT_GT(dot.blue(), dot.red() + 80);
    // Outside the window, the empty screen.
    EXPECT_FALSE(near(shot.pixelColor(x - 5, y + 100), background.pixelColor(0, 100)));
}

TEST(MainWindowEndToEnd, AMissingResourceIsShownInTheMessageBoxWithoutMaximiseThenEndsWith255) {
    support::TempDir dir;
    std::string macos = dir / "Copy.app/Contents/MacOS";
    support::makeDirs(macos);
    support::writeFile(macos + "/Installer", support::readFile(support::installerExe()), 0755);
    auto r = onXServer("message-run.sh", macos + "/Installer", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err << errorOutput(dir.path());
    auto values = valuesOf(r.out);
    EXPECT_TRUE(values.count("BOX")) << r.out;
    EXPECT_TRUE(offersNoMaximise(values["BOX_MOTIF"])) << "no maximise button\n" << r.out;
    EXPECT_EQ(values["STATUS"], "255") << r.out;
    EXPECT_NE(errorOutput(dir.path())
                  .find("Error: Resource 'background.jpg' not found (" + dir.path() +
                        "/Copy.app/Contents/Resources/background.jpg)!"),
              std::string::npos);
}
