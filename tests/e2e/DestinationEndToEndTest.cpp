// The real Installer on an X server of its own: an update of the installation found in the home
// folder, chosen through the window's pages and installed by its helper.

#include "engine/plan/ReleaseTables.h"

#include "ScriptValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(DestinationEndToEnd, TheFoundInstallationIsUpdatedWithTheTools) {
    support::TempDir home;
    const std::string game = home / "Games/Tarnhold II";
    support::makeDirs(game + "/tags");
    for (auto name : tarnhold::TAG_NAMES)
        support::writeFile(game + "/tags/" + std::string(name), "tag");
    support::writeFile(game + "/Read Me 1.1.txt", "an old release's read-me");

    auto r =
        onXServer("update-run.sh", support::installerExe(), home.path(), "1440x900", {"HOME=" + home.path()});
    const std::string err = errorOutput(home.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err << err;
    EXPECT_NE(r.out.find("DESTINATION"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SUMMARY"), std::string::npos) << r.out << err;
    EXPECT_NE(r.out.find("STATUS=0"), std::string::npos) << r.out << err;

    // The game payload and, with the option left on, the tools; the old read-me removed.
    EXPECT_TRUE(support::exists(game + "/Read Me 1.8.4.txt")) << err;
    EXPECT_TRUE(support::exists(game + "/Editor Documentation/Map Editor Guide.txt")) << err;
    EXPECT_FALSE(support::exists(game + "/Read Me 1.1.txt"));
}
