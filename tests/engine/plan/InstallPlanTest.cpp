#include "engine/plan/InstallPlan.h"

#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/resources/InstallerResources.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"
#include "engine/steps/StepRecord.h"

#include "TestCatalogue.h"
#include "TestSupport.h"
#include "TestVolumes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using tarnhold::InstallerResources;
using tarnhold::InstallPlan;
using tarnhold::StepList;

namespace {

std::vector<std::string> allOf(tarnhold::NameList list) {
    return {list.begin(), list.end()};
}

// A disc volume outside "/Volumes" (the plan takes any remembered volume that holds the tags).
std::string makeDisc(const std::string& volume, tarnhold::NameList names, size_t bytesEach = 3) {
    support::makeDirs(volume + "/tags");
    for (auto name : names)
        support::writeFile(volume + "/tags/" + std::string(name), std::string(bytesEach, 't'));
    return volume;
}

std::string record(const tarnhold::InstallStep& step) {
    tarnhold::StepRecordWriter out;
    step.writeRecord(out);
    return out.bytes();
}

// One line per step: its kind and the arguments that tell the table's rows apart, with the game
// folder written as G.
std::string describe(const tarnhold::InstallStep& step, const std::string& game) {
    auto rel = [&](std::string p) { return p.rfind(game, 0) == 0 ? "G" + p.substr(game.size()) : p; };
    if (auto* s = dynamic_cast<const tarnhold::CreateDirectoryStep*>(&step))
        return "mkdir " + rel(s->directory());
    if (auto* s = dynamic_cast<const tarnhold::CopyFilesStep*>(&step))
        return "copy to " + rel(s->destinationFolder());
    if (auto* s = dynamic_cast<const tarnhold::DeleteFilesStep*>(&step)) {
        if (s->paths() == InstallPlan::filesUnder(game, tarnhold::OLD_RELEASE_FILES))
            return "delete old release";
        if (s->paths() == InstallPlan::filesUnder(game, tarnhold::OLD_TOOL_FILES))
            return "delete old tools";
        return "delete ?";
    }
    if (auto* s = dynamic_cast<const tarnhold::ExtractArchiveStep*>(&step))
        return "extract " + tarnhold::paths::lastComponent(s->archivePath()) + " to " + rel(s->destination());
    if (auto* s = dynamic_cast<const tarnhold::SetOwnerAndModeStep*>(&step))
        return "own " + rel(s->path()) + " " +
               (s->owner() == InstallerResources::string(13) ? "user" : s->owner()) + " " + s->mode();
    return "? " + step.kind();
}

std::vector<std::string> describeAll(const StepList& steps, const std::string& game) {
    std::vector<std::string> out;
    for (const auto& s : steps)
        out.push_back(describe(*s, game));
    return out;
}

class PlanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { support::loadCatalogueOnce(); }
    support::TempDir dir;
    std::string games = (support::makeDirs(dir / "Games"), dir / "Games");
    std::string game = games + "/Tarnhold II";
    std::string disc = makeDisc(dir / "Disc", tarnhold::TAG_NAMES);
};

struct ListCase {
    const char* name;
    tarnhold::InstallKind kind;
    bool tools;
    std::vector<std::string> steps;
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class PlanLists : public PlanTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PlanLists, StepsInTableOrder) {
    InstallPlan plan(GetParam().kind, game, GetParam().tools);
    plan.setCdVolume(disc);
    EXPECT_EQ(describeAll(*plan.steps(), game), GetParam().steps);
}

const std::string kRequired = "extract required.zip.7z to G";
const std::string kTools = "extract tools.zip.7z to G";

INSTANTIATE_TEST_SUITE_P(
    Rows, PlanLists,
    ::testing::Values(
        ListCase{"DiscWithoutTools",
                 0,
                 false,
                 {"mkdir G", "mkdir G/tags", "copy to G/tags", kRequired, "own G user 777",
                  "own G/tags user 777"}},
        ListCase{"DiscWithTools",
                 0,
                 true,
                 {"mkdir G", "mkdir G/tags", "copy to G/tags", "delete old tools", kRequired, kTools,
                  "own G user 777", "own G/tags user 777"}},
        ListCase{"UpdateWithoutTools",
                 1,
                 false,
                 {"mkdir G", "delete old release", kRequired, "own G user 777", "own G/tags user 777"}},
        ListCase{"UpdateWithTools",
                 1,
                 true,
                 {"mkdir G", "delete old release", "delete old tools", kRequired, kTools, "own G user 777",
                  "own G/tags user 777"}},
        ListCase{"ToolsOnlyWithoutTools", 2, false, {"mkdir G", "own G user 777", "own G/tags user 777"}},
        ListCase{"ToolsOnly",
                 2,
                 true,
                 {"mkdir G", "delete old tools", kTools, "own G user 777", "own G/tags user 777"}},
        ListCase{"AnyOtherKindIsAnUpdate",
                 7,
                 false,
                 {"mkdir G", "delete old release", kRequired, "own G user 777", "own G/tags user 777"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanTest, ExtractionsCarryOwnerModeAndUnregistrationTool) {
    InstallPlan plan(1, game, true);
    const std::string user = InstallerResources::string(13);
    const std::string tool = support::bundleResourcesDir() + "/regpurge";
    EXPECT_FALSE(user.empty());
    int extractions = 0;
    for (const auto& step : *plan.steps()) {
        auto* extract = dynamic_cast<tarnhold::ExtractArchiveStep*>(step.get());
        if (!extract)
            continue;
        ++extractions;
        EXPECT_EQ(tarnhold::paths::parent(extract->archivePath()), support::bundleResourcesDir());
        tarnhold::ExtractArchiveStep expected(extract->archivePath(), game, user, "777", tool);
        EXPECT_EQ(record(*extract), record(expected)) << extract->archivePath();
    }
    EXPECT_EQ(extractions, 2);
}

TEST_F(PlanTest, ShortTagNamesOnDiscAreCopiedUnderLongNames) {
    std::string shortDisc = makeDisc(dir / "Short Disc", tarnhold::SHORT_TAG_NAMES);
    InstallPlan plan(0, game, false);
    plan.setCdVolume(shortDisc);
    auto* copy = dynamic_cast<tarnhold::CopyFilesStep*>(plan.steps()->at(2).get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sources(), InstallPlan::filesUnder(shortDisc + "/tags", tarnhold::SHORT_TAG_NAMES));
    EXPECT_EQ(copy->destinationFolder(), game + "/tags");
    EXPECT_EQ(copy->destinationFiles(), InstallPlan::filesUnder(game + "/tags", tarnhold::TAG_NAMES));

    // With the long names present the disc's long names are the sources.
    plan.setCdVolume(disc);
    copy = dynamic_cast<tarnhold::CopyFilesStep*>(plan.steps()->at(2).get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sources(), InstallPlan::filesUnder(disc + "/tags", tarnhold::TAG_NAMES));
}

TEST_F(PlanTest, ListIsCachedUntilSetCdVolume) {
    std::string other = makeDisc(dir / "Other Disc", tarnhold::TAG_NAMES);
    InstallPlan plan(0, game, true);
    plan.setCdVolume(disc);
    auto first = plan.steps();
    EXPECT_EQ(plan.steps(), first);
    EXPECT_FALSE(plan.needsEscalation());
    plan.requiredSpaceText();
    EXPECT_EQ(plan.steps(), first);

    plan.setCdVolume(other);
    auto second = plan.steps();
    EXPECT_NE(second, first);
    auto* copy = dynamic_cast<tarnhold::CopyFilesStep*>(second->at(2).get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sources().front(), other + "/tags/" + std::string(tarnhold::TAG_NAMES[0]));
    // A list handed on before stays whole.
    EXPECT_EQ(first->size(), second->size());
}

TEST_F(PlanTest, SpaceTextIsOneMoreThanWholeMegabytes) {
    EXPECT_EQ(InstallPlan(2, game, false).requiredSpaceText(), "1 MB");

    // The copy counts the disc's tag files and the extraction the archive's stored size; the tag
    // files fill the total up to a whole number of megabytes, then one byte short of it.
    const int64_t archive = InstallerResources::archive(5).uncompressedSize();
    ASSERT_GE(archive, 0);
    const int64_t whole = archive / 1048576 + 1;
    for (int64_t shortBy : {0, 1}) {
        int64_t tags = whole * 1048576 - archive - shortBy;
        std::string volume = dir / ("Sized Disc " + std::to_string(shortBy));
        makeDisc(volume, tarnhold::TAG_NAMES, 0);
        support::writeFile(volume + "/tags/" + std::string(tarnhold::TAG_NAMES[0]),
                           std::string(static_cast<size_t>(tags), 'x'));
        InstallPlan plan(0, game, false);
        plan.setCdVolume(volume);
        EXPECT_EQ(plan.requiredSpaceText(), std::to_string(whole + 1 - shortBy) + " MB")
            << "short by " << shortBy;
    }
}

// Inside a private "/Volumes": what the plan finds when nothing was remembered.
TEST_F(PlanTest, DiscIsLocatedOnlyForDiscInstallation) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TestVolumes volumes;
    // No disc anywhere: kind 2 and kind 1 never look for one; kind 0 cannot be built, again and again.
    EXPECT_EQ(InstallPlan(2, game, true).steps()->size(), 5u);
    EXPECT_NO_THROW(InstallPlan(1, game, false).requiredSpaceText());
    InstallPlan plan(0, game, false);
    plan.setCdVolume("/Volumes/Ejected");
    EXPECT_THROW(plan.steps(), tarnhold::IoError);
    EXPECT_THROW(plan.requiredSpaceText(), tarnhold::IoError);

    volumes.addDisc("Tarnhold II", allOf(tarnhold::SHORT_TAG_NAMES));
    auto* copy = dynamic_cast<tarnhold::CopyFilesStep*>(plan.steps()->at(2).get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sources().front(), "/Volumes/Tarnhold II/tags/interna1.ion");
}

struct EscalationCase {
    const char* name;
    bool rootOwnedGame;    // the game folder exists and belongs to root
    bool rootOwnedPlugins; // "plugins/Patch 1.2" lies in a folder that belongs to root
    bool needsEscalation;
    const char* firstAsked; // the path of the one step that says why, relative to the game folder
    friend void PrintTo(const EscalationCase& c, std::ostream* os) { *os << c.name; }
};

class PlanEscalation : public PlanTest, public ::testing::WithParamInterface<EscalationCase> {};

// Asked as an unprivileged user; every later step would need escalation too, so a second
// "must escalate" line would show that the plan asked on.
TEST_P(PlanEscalation, StopsAtFirstStepThatNeedsIt) {
    const auto& c = GetParam();
    if (!support::isRerun()) {
        ::chmod(dir.path().c_str(), 0755);
        support::makeDirs(game + "/plugins", 0755);
        support::writeFile(game + "/plugins/Patch 1.2", "old");
        std::vector<std::string> userOwned;
        if (!c.rootOwnedGame)
            userOwned.push_back(game);
        if (!c.rootOwnedPlugins)
            userOwned.insert(userOwned.end(), {game + "/plugins", game + "/plugins/Patch 1.2"});
        for (const auto& p : userOwned)
            ASSERT_EQ(::chown(p.c_str(), support::nobodyUid(), support::nobodyGid()), 0) << p;
        auto r = support::rerunCurrentTest(support::asNobody(), game);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        size_t lines = 0;
        for (size_t at = r.err.find("must escalate"); at != std::string::npos;
             at = r.err.find("must escalate", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.needsEscalation ? 1u : 0u) << r.err;
        if (c.firstAsked) {
            EXPECT_NE(r.err.find(game + c.firstAsked + " not"), std::string::npos) << r.err;
        }
        return;
    }
    InstallPlan plan(1, support::rerunArg(), true);
    EXPECT_EQ(plan.needsEscalation(), c.needsEscalation);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlanEscalation,
                         ::testing::Values(EscalationCase{"RootOwnedGameFolder", true, true, true, ""},
                                           EscalationCase{"RootOwnedOldPlugin", false, true, true,
                                                          "/plugins/Patch 1.2"},
                                           EscalationCase{"AllOwnedByUser", false, false, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
