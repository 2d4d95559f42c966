#include "engine/plan/InstallPlan.h"

#include "engine/base/Paths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using tarnhold::InstallPlan;

namespace {

std::vector<std::string> names(tarnhold::NameList list, size_t count) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count && i < list.size(); ++i)
        out.emplace_back(list[i]);
    return out;
}

std::vector<std::string> allLong() {
    return names(tarnhold::TAG_NAMES, 5);
}
std::vector<std::string> allShort() {
    return names(tarnhold::SHORT_TAG_NAMES, 5);
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TagsCase {
    const char* name;
    bool exists;
    std::vector<std::string> files;
    bool isGameTags;
    friend void PrintTo(const TagsCase& c, std::ostream* os) { *os << c.name; }
};

class GameTagsFolder : public ::testing::TestWithParam<TagsCase> {};

TEST_P(GameTagsFolder, JudgesByLongNamesFirst) {
    const auto& c = GetParam();
    support::TempDir dir;
    std::string tags = dir / "tags";
    if (c.exists)
        support::makeDirs(tags);
    for (const auto& f : c.files)
        support::writeFile(tags + "/" + f, "x");
    EXPECT_EQ(InstallPlan::isGameTagsFolder(tags), c.isGameTags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameTagsFolder,
    ::testing::Values(
        TagsCase{"AllLong", true, allLong(), true}, TagsCase{"AllShort", true, allShort(), true},
        TagsCase{"AllLongAndSomeShort", true, join(allLong(), names(tarnhold::SHORT_TAG_NAMES, 2)), true},
        TagsCase{"FourLongAndAllShort", true, join(names(tarnhold::TAG_NAMES, 4), allShort()), false},
        TagsCase{"FourShort", true, names(tarnhold::SHORT_TAG_NAMES, 4), false},
        TagsCase{"Empty", true, {}, false}, TagsCase{"Missing", false, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameTagsFolder, TagEntriesMayBeFolders) {
    support::TempDir dir;
    for (const auto& f : allLong())
        support::makeDirs(dir / f);
    EXPECT_TRUE(InstallPlan::isGameTagsFolder(dir.path()));
}

struct StatusCase {
    const char* name;
    std::vector<std::string> files; // relative to the game folder; empty: the path is missing
    bool pathIsFile;
    int withPatchCheck;
    int withoutPatchCheck;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class InstallStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(InstallStatus, ByLongTagNamesAndPatchPlugin) {
    const auto& c = GetParam();
    support::TempDir dir;
    std::string game = dir / "Tarnhold II";
    if (c.pathIsFile)
        support::writeFile(game, "not a folder");
    else
        support::makeDirs(game);
    for (const auto& f : c.files) {
        support::makeDirs(tarnhold::paths::parent(game + "/" + f));
        support::writeFile(game + "/" + f, "x");
    }
    EXPECT_EQ(InstallPlan::installStatus(game, true), c.withPatchCheck);
    EXPECT_EQ(InstallPlan::installStatus(game, false), c.withoutPatchCheck);
    EXPECT_EQ(InstallPlan::isFullInstall(game), c.withoutPatchCheck == 0);
}

std::vector<std::string> inTags(const std::vector<std::string>& files) {
    std::vector<std::string> out;
    for (const auto& f : files)
        out.push_back("tags/" + f);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallStatus,
    ::testing::Values(StatusCase{"AllFiveLong", inTags(allLong()), false, 0, 0},
                      StatusCase{"AllFiveLongAndPatch", join(inTags(allLong()), {"plugins/Patch 1.2"}), false,
                                 0, 0},
                      StatusCase{"ThreeLong", inTags(names(tarnhold::TAG_NAMES, 3)), false, 1, 2},
                      StatusCase{"OnlyPatchPlugin", {"plugins/Patch 1.2"}, false, 1, 2},
                      StatusCase{"ShortNamesDoNotCount", inTags(allShort()), false, 2, 2},
                      StatusCase{"EmptyFolder", {}, false, 2, 2}, StatusCase{"File", {}, true, 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallStatus, MissingPathIsNoInstallation) {
    EXPECT_EQ(InstallPlan::installStatus("/nonexistent/Tarnhold II", true), 2);
    EXPECT_FALSE(InstallPlan::isFullInstall("/nonexistent/Tarnhold II"));
}

TEST(FilesUnder, JoinsInOrderAndCountPresentTestsEach) {
    support::TempDir dir;
    support::writeFile(dir / "b", "x");
    support::makeDirs(dir / "c d");
    std::vector<std::string_view> list{"a", "b", "c d"};
    EXPECT_EQ(InstallPlan::filesUnder("/base", list),
              (std::vector<std::string>{"/base/a", "/base/b", "/base/c d"}));
    EXPECT_EQ(InstallPlan::countPresent(dir.path(), list), 2);
}

TEST(PowerPC, ThisBuildIsNot) {
    EXPECT_EQ(InstallPlan::architectureName(), "x86_64");
    EXPECT_FALSE(InstallPlan::isPowerPC());
    EXPECT_TRUE(InstallPlan::isPowerPCArchitecture(std::nullopt));
    EXPECT_TRUE(InstallPlan::isPowerPCArchitecture("ppc"));
    EXPECT_TRUE(InstallPlan::isPowerPCArchitecture("ppc64"));
    EXPECT_FALSE(InstallPlan::isPowerPCArchitecture("x86_64"));
    EXPECT_FALSE(InstallPlan::isPowerPCArchitecture("powerpc"));
}

// The clean-up tables are data; these are the shapes the release notes promise.
TEST(ReleaseTables, KindsAndNoRepeats) {
    auto countIn = [](tarnhold::NameList list, std::string_view prefix) {
        return std::count_if(list.begin(), list.end(),
                             [&](std::string_view s) { return s.starts_with(prefix); });
    };
    EXPECT_EQ(countIn(tarnhold::OLD_RELEASE_FILES, "plugins/"), 19);
    EXPECT_EQ(countIn(tarnhold::OLD_RELEASE_FILES, "preferences/"), 5);
    EXPECT_EQ(countIn(tarnhold::OLD_RELEASE_FILES, ""), 119);
    // Each tool has a bundle, an unversioned folder and five versioned ones; then shared documentation.
    EXPECT_EQ(countIn(tarnhold::OLD_TOOL_FILES, "Skaldsmith"), 7);
    EXPECT_EQ(countIn(tarnhold::OLD_TOOL_FILES, "Runecarver"), 7);
    for (tarnhold::NameList list :
         {tarnhold::NameList(tarnhold::OLD_RELEASE_FILES), tarnhold::NameList(tarnhold::OLD_TOOL_FILES)}) {
        std::set<std::string_view> unique(list.begin(), list.end());
        EXPECT_EQ(unique.size(), list.size());
        for (std::string_view s : list)
            EXPECT_FALSE(s.starts_with("/") || s.find("..") != std::string_view::npos) << s;
    }
}

} // namespace
