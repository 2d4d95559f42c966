#include "engine/plan/GameDiscLocator.h"
#include "engine/plan/InstallerPaths.h"
#include "engine/plan/ReleaseTables.h"

#include "engine/base/ProcessGlobals.h"

#include "TestSupport.h"
#include "TestVolumes.h"

#include <gtest/gtest.h>

using tarnhold::GameDiscLocator;
using tarnhold::InstallerPaths;

namespace {

std::vector<std::string> allOf(tarnhold::NameList list) {
    return {list.begin(), list.end()};
}

const std::vector<std::string> kLong = allOf(tarnhold::TAG_NAMES);
const std::vector<std::string> kShort = allOf(tarnhold::SHORT_TAG_NAMES);

// Every test runs in a private mount namespace with its own "/Volumes".
#define IN_PRIVATE_VOLUMES() RERUN_TEST_AS(support::inMountNamespace(), "")

TEST(GameDiscLocator, EarlierPreferredNameWins) {
    IN_PRIVATE_VOLUMES();
    support::TestVolumes volumes;
    volumes.addDisc("Tarnhold2", kLong);
    volumes.addDisc("Tarnhold II", kShort);
    GameDiscLocator locator;
    EXPECT_TRUE(locator.found());
    EXPECT_EQ(locator.volume(), "/Volumes/Tarnhold II");
}

TEST(GameDiscLocator, UnlistedNameFoundByListing) {
    IN_PRIVATE_VOLUMES();
    support::TestVolumes volumes;
    volumes.addDisc("Data", {});
    volumes.addDisc("Tarnhold II 1", kLong);
    EXPECT_EQ(GameDiscLocator().volume(), "/Volumes/Tarnhold II 1");
}

TEST(GameDiscLocator, FourTagFilesIsNoDisc) {
    IN_PRIVATE_VOLUMES();
    support::TestVolumes volumes;
    volumes.addDisc("Tarnhold II", {kLong.begin(), kLong.end() - 1});
    volumes.addDisc("Other", {kShort.begin() + 1, kShort.end()});
    GameDiscLocator locator;
    EXPECT_FALSE(locator.found());
    EXPECT_EQ(locator.volume(), std::nullopt);
    EXPECT_FALSE(GameDiscLocator::isGameDisc("/Volumes/Tarnhold II"));
}

TEST(GameDiscLocator, ValidCandidateWinsWithoutScanOtherwiseScans) {
    IN_PRIVATE_VOLUMES();
    support::TestVolumes volumes;
    volumes.addDisc("Tarnhold II", kLong);
    volumes.addDisc("Backup Disc", kShort);
    volumes.addDisc("Blank", {});
    EXPECT_EQ(GameDiscLocator(std::string("/Volumes/Backup Disc")).volume(), "/Volumes/Backup Disc");
    EXPECT_EQ(GameDiscLocator(std::string("/Volumes/Blank")).volume(), "/Volumes/Tarnhold II");
    EXPECT_EQ(GameDiscLocator(std::string("/Volumes/Ejected")).volume(), "/Volumes/Tarnhold II");
    EXPECT_EQ(GameDiscLocator(std::nullopt).volume(), "/Volumes/Tarnhold II");
}

TEST(GameDiscLocator, EmptyVolumesHasNoDisc) {
    IN_PRIVATE_VOLUMES();
    support::TestVolumes volumes;
    volumes.addLink("Macintosh HD", "/");
    EXPECT_FALSE(GameDiscLocator().found());
}

TEST(VolumeName, InsideVolumesIsTheMountedFolder) {
    IN_PRIVATE_VOLUMES();
    support::TestVolumes volumes;
    volumes.addLink("Macintosh HD", "/");
    volumes.addVolume("Data");
    EXPECT_EQ(InstallerPaths::volumeName("/Volumes/Data/Games"), "Data");
    EXPECT_EQ(InstallerPaths::volumeName("/Volumes/Data/Games/Tarnhold II/"), "Data");
    EXPECT_EQ(InstallerPaths::volumeName("/Volumes//Data/Games"), "Data");
    // The mount point itself lies on its own volume, not on the boot volume.
    EXPECT_EQ(InstallerPaths::volumeName("/Volumes/Data"), "Data");
}

TEST(VolumeName, ElsewhereIsTheEntryLinkingToRootElseUnknown) {
    IN_PRIVATE_VOLUMES();
    support::TestVolumes volumes;
    volumes.addVolume("Data");
    volumes.addLink("Almost Root", "//");
    volumes.addLink("Elsewhere", "/home");
    EXPECT_EQ(InstallerPaths::volumeName("/home/player/Games"), "Unknown");

    volumes.addLink("Macintosh HD", "/");
    EXPECT_EQ(InstallerPaths::volumeName("/home/player/Games"), "Macintosh HD");
    EXPECT_EQ(InstallerPaths::volumeName("/Volumes"), "Macintosh HD");
    EXPECT_EQ(InstallerPaths::volumeName("/"), "Macintosh HD");
}

TEST(VolumeName, UnlistableVolumesIsUnknown) {
    IN_PRIVATE_VOLUMES();
    if (support::rerunArg() != "nobody") {
        support::TestVolumes volumes("size=1m,mode=0711");
        volumes.addLink("Macintosh HD", "/");
        auto r = support::rerunCurrentTest(support::asNobody(), "nobody");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.err.find("Can't list /Volumes"), std::string::npos) << r.err;
        return;
    }
    EXPECT_EQ(InstallerPaths::volumeName("/home/player"), "Unknown");
}

struct LocationCase {
    const char* name;
    const char* executable;
    const char* location;
    friend void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }
};

class InstallerLocation : public ::testing::TestWithParam<LocationCase> {
protected:
    void TearDown() override { tarnhold::setExecutablePath(support::installerExe()); }
};

TEST_P(InstallerLocation, BundleOrTheBundleHoldingIt) {
    tarnhold::setExecutablePath(GetParam().executable);
    EXPECT_EQ(InstallerPaths::installerLocation(), GetParam().location);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerLocation,
    ::testing::Values(
        LocationCase{"InRootFolder", "/Installer.app/Contents/MacOS/Installer", "/Installer.app"},
        LocationCase{"OnReleaseVolume", "/Volumes/Release/Installer.app/Contents/MacOS/Installer",
                     "/Volumes/Release/Installer.app"},
        LocationCase{
            "InFolderOfOuterResources",
            "/Applications/Outer.app/Contents/Resources/Setup/Installer.app/Contents/MacOS/Installer",
            "/Applications/Outer.app"},
        LocationCase{"DirectlyInResources",
                     "/Applications/Outer.app/Contents/Resources/Installer.app/Contents/MacOS/Installer",
                     "/Applications/Outer.app/Contents/Resources/Installer.app"},
        LocationCase{"ResourcesOfNoBundle",
                     "/Outer/Contents/Resources/Setup/Installer.app/Contents/MacOS/Installer",
                     "/Outer/Contents/Resources/Setup/Installer.app"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
