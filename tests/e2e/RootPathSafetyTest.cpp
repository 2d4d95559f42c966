// The helper as root over a game folder that every user can write: a second user (nobody) plants
// links there, and nothing outside the game folder may change. Each row runs the real helper on one
// step and compares a root-owned victim folder byte for byte and mode for mode.

#include "HelperRun.h"
#include "LzmaFixture.h"
#include "MemoryStreams.h"
#include "TestSupport.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;
using Events = std::vector<std::string>;
using testing::Contains;
using testing::HasSubstr;

namespace {

constexpr const char* kNotFollowed = "a link in it was not followed";

// Everything below a folder: each entry's type, mode, owner and content (a link's target).
using Snapshot = std::map<std::string, std::string>;

void snapshotInto(const std::string& path, const std::string& shown, Snapshot& out) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    std::string what =
        std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " ";
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        what += std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
        what += support::readFile(path);
    }
    out[shown] = what;
    if (!S_ISDIR(st.st_mode))
        return;
    DIR* dir = ::opendir(path.c_str());
    while (dirent* e = dir ? ::readdir(dir) : nullptr) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            snapshotInto(path + "/" + name, shown + "/" + name, out);
    }
    if (dir)
        ::closedir(dir);
}

Snapshot snapshot(const std::string& folder) {
    Snapshot s;
    snapshotInto(folder, "", s);
    return s;
}

// The scene of every row: a root-owned victim beside a game folder of mode 777, a disc to copy from
// and a payload to unpack.
struct Scene {
    support::TempDir dir;
    std::string victim = dir / "victim", game = dir / "game", disc = dir / "disc",
                archive = dir / "payload.zip.7z";

    Scene() {
        ::chmod(dir.path().c_str(), 0755);
        support::makeDirs(victim + "/Docs");
        support::makeDirs(victim + "/Patch 1.2");
        support::makeDirs(victim + "/Contents");
        support::writeFile(victim + "/passwd", "root:x:0:0:root:/root:/bin/sh\n");
        support::writeFile(victim + "/Docs/readme", "the victim's readme\n");
        support::writeFile(victim + "/Patch 1.2/data", "patch data");
        support::writeFile(victim + "/Contents/Info.plist", "<plist/>", 0600);
        support::makeDirs(game, 0777);
        support::makeDirs(disc);
        support::writeFile(disc + "/passwd", "a copy that must never reach the victim\n");
        support::writeFile(disc + "/readme", "a readme of another length");
        const std::string payload = dir / "payload";
        support::makeDirs(payload + "/App/Contents");
        support::writeFile(payload + "/App/Contents/Info.plist", "payload plist");
        support::makeDirs(payload + "/docs");
        support::writeFile(payload + "/docs/readme.txt", "payload readme");
        lzmatest::makePayload(payload, archive);
    }

    // What the other user does: any shell command, as nobody.
    void asOtherUser(const std::string& command) const {
        std::vector<std::string> argv = support::asNobody();
        argv.insert(argv.end(), {"/bin/sh", "-c", command});
        auto result = support::run(argv);
        ASSERT_EQ(result.status, 0) << command << "\n" << result.err;
    }
    void plant(const std::string& link, const std::string& target) const {
        asOtherUser("ln -s '" + target + "' '" + link + "'");
    }

    StepPtr extract(const std::string& destination) const {
        return std::make_shared<ExtractArchiveStep>(archive, destination, "nobody", "777", std::nullopt);
    }
};

// Runs the helper on one step, bounded so that a step that blocks ends the row instead of the suite.
support::ProcessResult runBounded(const StepPtr& step,
                                  const std::string& installer = support::installerExe()) {
    return runHelper({step}, installer, 20);
}

struct Row {
    const char* name;
    // Plants what the other user plants and gives the step to run.
    std::function<StepPtr(Scene&)> prepare;
    bool succeeds;        // the right outcome: "$" without "F" (the link itself was the target)
    bool saysNotFollowed; // a status text says that a link was not followed
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class PlantedLink : public ::testing::TestWithParam<Row> {};

TEST_P(PlantedLink, ChangesNothingOutsideTheGameFolder) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Scene scene;
    const Row& row = GetParam();
    StepPtr step = row.prepare(scene);
    const Snapshot before = snapshot(scene.victim);

    auto result = runBounded(step);
    ASSERT_EQ(result.status, 0) << result.err;
    const Events events = testsupport::messagesOf(result.out);
    EXPECT_EQ(snapshot(scene.victim), before) << result.out;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "$");
    if (row.succeeds)
        EXPECT_THAT(events, testing::Not(Contains("F"))) << result.out;
    else
        EXPECT_THAT(events, Contains("F")) << result.out;
    if (row.saysNotFollowed) {
        EXPECT_THAT(result.out, HasSubstr(kNotFollowed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , PlantedLink,
    ::testing::Values(
        Row{"CreateBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/sub", s.victim);
                return std::make_shared<CreateDirectoryStep>(s.game + "/sub/x");
            },
            false, true},
        Row{"CreateAtADanglingLink",
            [](Scene& s) {
                s.plant(s.game + "/new", s.victim + "/new");
                return std::make_shared<CreateDirectoryStep>(s.game + "/new");
            },
            false, false},
        Row{"CopyOntoALinkedTarget",
            [](Scene& s) {
                s.asOtherUser("mkdir -m 777 '" + s.game + "/Docs'");
                s.plant(s.game + "/Docs/passwd", s.victim + "/passwd");
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/passwd"},
                                                       s.game + "/Docs");
            },
            false, false},
        Row{"CopyBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/sub", s.victim);
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/readme"},
                                                       s.game + "/sub/Docs");
            },
            false, true},
        Row{"CopyIntoALinkedFolder",
            [](Scene& s) {
                s.plant(s.game + "/Docs", s.victim + "/Docs");
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/readme"},
                                                       s.game + "/Docs");
            },
            false, true},
        // The link is what the list names: it goes, and what it points to stays.
        Row{"DeleteALink",
            [](Scene& s) {
                s.plant(s.game + "/plugins", s.victim);
                return std::make_shared<DeleteFilesStep>(std::vector<std::string>{s.game + "/plugins"});
            },
            true, false},
        Row{"DeleteBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/plugins", s.victim);
                return std::make_shared<DeleteFilesStep>(
                    std::vector<std::string>{s.game + "/plugins/Patch 1.2"});
            },
            false, true},
        Row{"OwnerAndModeOfALink",
            [](Scene& s) {
                s.plant(s.game + "/app", s.victim + "/passwd");
                return std::make_shared<SetOwnerAndModeStep>(s.game + "/app", "nobody", "777");
            },
            true, false},
        Row{"OwnerAndModeBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/app", s.victim);
                return std::make_shared<SetOwnerAndModeStep>(s.game + "/app/passwd", "nobody", "777");
            },
            false, true},
        Row{"UnzipIntoALinkedFolder",
            [](Scene& s) {
                s.plant(s.game + "/G", s.victim);
                return s.extract(s.game + "/G");
            },
            false, true},
        Row{"UnzipBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/sub", s.victim);
                return s.extract(s.game + "/sub/G");
            },
            false, true},
        // The payload holds docs as a folder of its own: the planted link gives way to it.
        Row{"UnzipOverALinkInTheDestination",
            [](Scene& s) {
                s.asOtherUser("mkdir -m 777 '" + s.game + "/G'");
                s.plant(s.game + "/G/docs", s.victim + "/Docs");
                return s.extract(s.game + "/G");
            },
            true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The race of the owner pass, shown without timing: between the unpack and the owner pass, the other
// user swaps a folder of the unpacked bundle for a link, in a folder the pass has already opened to
// everyone. A copy of the bundle whose unpacking tool does that after unpacking stands in for the race.
TEST(PlantedLinkRace, TheOwnerPassNeverFollowsAFolderSwappedAfterTheUnpack) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Scene s;
    const std::string bundle = s.dir / "Installer.app";
    auto copied = support::run({"/bin/cp", "-a", support::bundleMacOSDir() + "/../..", bundle});
    ASSERT_EQ(copied.status, 0) << copied.err;
    const std::string macos = bundle + "/Contents/MacOS";
    ASSERT_EQ(::rename((macos + "/ditto").c_str(), (macos + "/ditto.real").c_str()), 0);
    const std::string app = s.game + "/G/App";
    std::string swap = "mv '" + app + "/Contents' '" + app + "/Contents.moved' && ln -s '" + s.victim +
                       "/Contents' '" + app + "/Contents'";
    std::string nobody;
    for (const auto& part : support::asNobody())
        nobody += part + " ";
    support::writeFile(macos + "/ditto",
                       "#!/bin/sh\n\"$(dirname \"$0\")/ditto.real\" \"$@\" || exit $?\n"
                       "chmod 777 '" +
                           app + "'\n" + nobody + "/bin/sh -c \"" + swap + "\"\n",
                       0755);
    const Snapshot before = snapshot(s.victim);

    auto result = runBounded(s.extract(s.game + "/G"), macos + "/Installer");
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(support::exists(app + "/Contents.moved/Info.plist")) << "the swap did not happen\n"
                                                                     << result.err;
    EXPECT_EQ(snapshot(s.victim), before);
    const Events events = testsupport::messagesOf(result.out);
    EXPECT_THAT(events, Contains("F")) << result.out;
    EXPECT_THAT(result.out, HasSubstr(kNotFollowed));
}

// A FIFO at a copy target neither blocks the root helper nor takes the copy.
TEST(PlantedLinkRace, AFifoAtACopyTargetFailsTheCopyAtOnce) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Scene s;
    s.asOtherUser("mkdir -m 777 '" + s.game + "/Docs' && mkfifo -m 666 '" + s.game + "/Docs/readme'");
    auto result = runBounded(
        std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/readme"}, s.game + "/Docs"));
    ASSERT_EQ(result.status, 0) << "the helper blocked or failed\n" << result.err;
    EXPECT_THAT(testsupport::messagesOf(result.out), Contains("F"));
    EXPECT_THAT(result.err, HasSubstr(s.game + "/Docs/readme"));
}

// Copying a file onto itself keeps it whole.
TEST(PlantedLinkRace, ACopyOntoItsOwnSourceKeepsTheFile) {
    Scene s;
    const std::string before = support::readFile(s.disc + "/readme");
    auto result =
        runBounded(std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/readme"}, s.disc));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(support::readFile(s.disc + "/readme"), before);
    EXPECT_THAT(result.err, HasSubstr("onto itself"));
}

} // namespace
