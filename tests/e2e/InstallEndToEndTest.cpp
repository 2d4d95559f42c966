// The engine end to end: a plan built in this process, its step list run by a real helper
// (Installer -helper), the status stream read with the engine's reader, and the game folder
// checked afterwards. Each case runs in a private mount namespace with its own "/tmp" and its own
// "/Volumes" holding a read-only game disc; as root, and as an unprivileged user installing into a
// folder it owns.

#include "engine/base/ProcessGlobals.h"
#include "engine/helper/InstallHelper.h"
#include "engine/helper/StatusStream.h"
#include "engine/plan/GameDiscLocator.h"
#include "engine/plan/InstallPlan.h"
#include "platform/FileTypeCreatorUtils.h"

#include "MemoryStreams.h"
#include "TestCatalogue.h"
#include "TestSupport.h"
#include "TestVolumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using tarnhold::InstallPlan;

namespace {

constexpr int32_t code(const std::string& c) {
    return static_cast<int32_t>(uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
                                uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3])));
}

// The disc carries its tags under the short names, each with its own type and creator.
tarnhold::CodePair discCodes(size_t i) {
    return {code("TAG" + std::to_string(i)), code("TH2D")};
}
std::string discTagContent(size_t i) {
    return "tag file " + std::to_string(i) + "\n";
}

void mountGameDisc(support::TestVolumes& volumes) {
    support::TestMount& mount = volumes.addVolume("Tarnhold II");
    const std::string tags = support::TestVolumes::path("Tarnhold II") + "/tags";
    support::makeDirs(tags);
    for (size_t i = 0; i < tarnhold::SHORT_TAG_NAMES.size(); ++i) {
        const std::string file = tags + "/" + std::string(tarnhold::SHORT_TAG_NAMES[i]);
        support::writeFile(file, discTagContent(i));
        tarnhold::FileTypeCreatorUtils::setFileTypeAndCreator(file, discCodes(i));
    }
    mount.remountReadOnly();
}

// Entries of the clean-up tables planted in an existing installation, and the user's own files.
const std::vector<std::string> kOldRelease = {"plugins/Patch 1.2", "preferences/SkaldNet Servers",
                                              "Tarnhold II 1.7.app/Contents/MacOS/Tarnhold II",
                                              "Read Me 1.0.txt", "Server List/servers.txt"};
const std::vector<std::string> kOldTools = {"Skaldsmith.app/Contents/Info.plist", "Runecarver 1.7.2/map.dat",
                                            "Editor Documentation/Skaldsmith 1.5 Guide.pdf"};
const std::vector<std::string> kUserFiles = {"Saved Games/First Saga.sav",
                                             "preferences/Tarnhold II Preferences"};

void plant(const std::string& game, const std::vector<std::string>& files) {
    for (const auto& f : files) {
        support::makeDirs(fs::path(game + "/" + f).parent_path());
        support::writeFile(game + "/" + f, "old " + f);
    }
}

void makeExistingInstallation(const std::string& game) {
    support::makeDirs(game + "/tags");
    for (auto name : tarnhold::TAG_NAMES)
        support::writeFile(game + "/tags/" + std::string(name), "installed tag");
    plant(game, kOldRelease);
    plant(game, kOldTools);
    plant(game, kUserFiles);
}

bool present(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The folders the payload archives are made from; an unprivileged user, who may not reach the
// checkout, reads a copy next to the folder it installs into.
std::string samplePayloadDir = SAMPLE_PAYLOAD_DIR;

// The entries of a sample payload folder, relative to it.
std::vector<std::string> payloadEntries(const std::string& archive) {
    const fs::path root = fs::path(samplePayloadDir) / archive;
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string());
    return out;
}

std::set<std::string> temporaryZips() {
    std::set<std::string> zips;
    for (const auto& e : fs::directory_iterator("/tmp")) {
        const std::string name = e.path().filename().string();
        if ((name.starts_with("required.zip.7z") || name.starts_with("tools.zip.7z")) &&
            name.ends_with(".zip"))
            zips.insert(name);
    }
    return zips;
}

struct Run {
    std::vector<std::string> events;
    std::string errors;
    int exitStatus = -1;
    size_t steps = 0;
};

// What the progress page does: start the helper with the plan's list, read its stream to the end,
// and copy its error output aside meanwhile so that the helper never blocks on it.
Run install(InstallPlan& plan) {
    Run run;
    auto steps = plan.steps();
    run.steps = steps->size();
    auto helper = tarnhold::InstallHelper::startHelper(*steps);
    if (!helper) {
        ADD_FAILURE() << "helper not started";
        return run;
    }
    std::thread errors([&] {
        uint8_t buffer[4096];
        for (int n; (n = helper->errorStream().read(buffer, 0, sizeof buffer)) > 0;)
            run.errors.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    });
    testsupport::StreamCollector collector;
    try {
        tarnhold::StatusStreamReader::read(helper->inputStream(), collector);
    } catch (const tarnhold::IoError&) {
        collector.events.push_back("<end>");
    }
    run.exitStatus = helper->waitForExit();
    errors.join();
    run.events = std::move(collector.events);
    return run;
}

struct E2ECase {
    const char* name;
    tarnhold::InstallKind kind;
    bool tools;
    bool asUser;
    friend void PrintTo(const E2ECase& c, std::ostream* os) { *os << c.name; }
};

void installAndCheck(const E2ECase& c, const std::string& games) {
    tarnhold::setExecutablePath(support::installerExe());
    support::loadCatalogueOnce();
    const std::string game = games + "/Tarnhold II";
    const uid_t user = ::getuid();
    const bool includesGame = c.kind != 2;

    InstallPlan plan(c.kind, game, c.tools);
    if (c.kind == 0) {
        // As the installation-type page does: find the disc, and hand it to the plan.
        tarnhold::GameDiscLocator locator;
        ASSERT_EQ(locator.volume(), "/Volumes/Tarnhold II");
        plan.setCdVolume(*locator.volume());
    }
    ASSERT_FALSE(plan.needsEscalation());
    ASSERT_EQ(temporaryZips(), std::set<std::string>{});
    Run run = install(plan);
    SCOPED_TRACE(run.errors);

    // The stream: maximum first, one title per copy and extraction, every step verified, no failure.
    ASSERT_EQ(run.exitStatus, 0);
    ASSERT_GE(run.events.size(), 2u);
    EXPECT_EQ(run.events.front().substr(0, 2), "M ");
    EXPECT_EQ(run.events.back(), "$");
    EXPECT_EQ(std::count(run.events.begin(), run.events.end(), "F"), 0);
    EXPECT_EQ(static_cast<size_t>(std::count(run.events.begin(), run.events.end(), "D Verifying...")),
              run.steps);
    std::vector<std::string> titles, expectedTitles;
    std::string lastProgress;
    for (const auto& e : run.events) {
        if (e.starts_with("T "))
            titles.push_back(e.substr(2));
        if (e.starts_with("P "))
            lastProgress = e.substr(2);
    }
    if (c.kind == 0)
        expectedTitles.push_back("Installing Tarnhold II from CD");
    if (includesGame)
        expectedTitles.push_back("Installing 1.8.4 Update");
    if (c.tools)
        expectedTitles.push_back("Installing Mapmaking Tools");
    EXPECT_EQ(titles, expectedTitles);
    EXPECT_EQ(lastProgress, run.events.front().substr(2));

    // The tags: copied from the disc under their long names with the disc's codes, or left alone.
    for (size_t i = 0; i < tarnhold::TAG_NAMES.size(); ++i) {
        const std::string tag = game + "/tags/" + std::string(tarnhold::TAG_NAMES[i]);
        EXPECT_EQ(support::readFile(tag), c.kind == 0 ? discTagContent(i) : "installed tag") << tag;
        if (c.kind == 0) {
            EXPECT_EQ(tarnhold::FileTypeCreatorUtils::getFileTypeAndCreator(tag), discCodes(i)) << tag;
        }
    }
    EXPECT_TRUE(InstallPlan::isFullInstall(game));

    // The clean-up: old releases only on an update, old tools whenever the tools come; the user's
    // files always stay.
    if (c.kind != 0) {
        for (const auto& f : kOldRelease)
            EXPECT_EQ(present(game + "/" + f), c.kind == 2) << f;
        for (const auto& f : kOldTools)
            EXPECT_EQ(present(game + "/" + f), !c.tools) << f;
        for (const auto& f : kUserFiles)
            EXPECT_TRUE(present(game + "/" + f)) << f;
    }

    // The payload, with the owner and mode 777 on every unpacked entry and on the two folders.
    auto ownedAndOpen = [&](const std::string& path) {
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_uid, user) << path;
        if (!S_ISLNK(st.st_mode)) {
            EXPECT_EQ(st.st_mode & 07777, 0777u) << path;
        }
    };
    ownedAndOpen(game);
    ownedAndOpen(game + "/tags");
    for (const auto& [archive, wanted] : {std::pair{"required", includesGame}, std::pair{"tools", c.tools}}) {
        for (const auto& entry : payloadEntries(archive)) {
            const fs::path source = fs::path(samplePayloadDir) / archive / entry;
            const std::string installed = game + "/" + entry;
            if (!wanted) {
                // An existing installation has folders of the same names ("plugins", the old tools'
                // "Editor Documentation"); what the archive would have put in them must be missing.
                if (c.kind == 0 || !fs::is_directory(source)) {
                    EXPECT_FALSE(present(installed)) << installed;
                }
                continue;
            }
            ownedAndOpen(installed);
            if (fs::is_symlink(source))
                EXPECT_EQ(fs::read_symlink(installed), fs::read_symlink(source)) << installed;
            else if (fs::is_regular_file(source))
                EXPECT_EQ(support::readFile(installed), support::readFile(source)) << installed;
            else
                EXPECT_TRUE(fs::is_directory(installed)) << installed;
        }
    }
    EXPECT_EQ(temporaryZips(), std::set<std::string>{});
}

class EndToEnd : public ::testing::TestWithParam<E2ECase> {};

TEST_P(EndToEnd, PlanInstalledByRealHelper) {
    const E2ECase& c = GetParam();
    RERUN_TEST_AS(support::inMountNamespace(), "");
    if (!support::rerunArg().empty()) {
        samplePayloadDir = fs::path(support::rerunArg()).parent_path() / "sample-payload";
        installAndCheck(c, support::rerunArg()); // the unprivileged user, inside the namespace
        return;
    }
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    // A private /tmp too, so that the temporary zips of this run are the only ones there.
    support::TestMount privateTmp("/tmp", "tmpfs", "size=64m,mode=1777");
    support::TestVolumes volumes;
    volumes.addLink("Macintosh HD", "/");
    mountGameDisc(volumes);
    support::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string games = dir / "Games";
    support::makeDirs(games);
    if (c.kind != 0)
        makeExistingInstallation(games + "/Tarnhold II");
    if (!c.asUser) {
        installAndCheck(c, games);
        return;
    }
    for (const auto& e : fs::recursive_directory_iterator(games))
        ASSERT_EQ(::lchown(e.path().c_str(), support::nobodyUid(), support::nobodyGid()), 0);
    ASSERT_EQ(::chown(games.c_str(), support::nobodyUid(), support::nobodyGid()), 0);
    support::copyForAll(SAMPLE_PAYLOAD_DIR, dir / "sample-payload");
    auto r = support::rerunCurrentTest(support::asNobody(), games);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EndToEnd,
    ::testing::Values(
        E2ECase{"DiscAsRoot", 0, false, false}, E2ECase{"DiscWithToolsAsRoot", 0, true, false},
        E2ECase{"UpdateAsRoot", 1, false, false}, E2ECase{"UpdateWithToolsAsRoot", 1, true, false},
        E2ECase{"ToolsOnlyWithoutToolsAsRoot", 2, false, false}, E2ECase{"ToolsOnlyAsRoot", 2, true, false},
        E2ECase{"DiscAsUser", 0, false, true}, E2ECase{"DiscWithToolsAsUser", 0, true, true},
        E2ECase{"UpdateAsUser", 1, false, true}, E2ECase{"UpdateWithToolsAsUser", 1, true, true},
        E2ECase{"ToolsOnlyWithoutToolsAsUser", 2, false, true}, E2ECase{"ToolsOnlyAsUser", 2, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
