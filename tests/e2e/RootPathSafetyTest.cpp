// The helper as root over a game folder that every user can write: a second user (nobody) plants
// links there, or moves folders of the payload, and nothing outside the game folder may change. Each
// row runs the real helper on one step and compares a root-owned victim folder byte for byte and mode
// for mode. Everything lies in a folder that root alone can write, so that only the scene decides
// which links may be followed.

#include "HelperRun.h"
#include "LzmaFixture.h"
#include "MemoryStreams.h"
#include "ScriptValues.h"
#include "TestSupport.h"
#include "ZipFixture.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/plan/ReleaseTables.h"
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
    support::TempDir dir{support::rootOnlyFolder()};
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
    // A folder of root's (0755) that nobody may write only through its access ACL.
    std::string aclFolder() const {
        const std::string folder = dir / "shared";
        support::makeDirs(folder);
        auto result = support::run({"setfacl", "-m", "u:nobody:rwx", folder});
        EXPECT_EQ(result.status, 0) << result.err;
        return folder;
    }
    // A hard link to a file of root's, planted as root: it stands for another user's link where the
    // system does not protect hard links (fs.protected_hardlinks=0).
    void hardLink(const std::string& file, const std::string& link) const {
        EXPECT_EQ(::link(file.c_str(), link.c_str()), 0) << link;
    }

    // A copy of the bundle whose unpacking tool runs `after` (a shell command, as root) once it has
    // unpacked: what another user does between the unpack and the owner pass, without timing.
    std::string bundleRunningAfterUnpack(const std::string& after) const {
        const std::string bundle = dir / "Installer.app";
        auto copied = support::run({"/bin/cp", "-a", support::bundleMacOSDir() + "/../..", bundle});
        EXPECT_EQ(copied.status, 0) << copied.err;
        const std::string macos = bundle + "/Contents/MacOS";
        EXPECT_EQ(::rename((macos + "/ditto").c_str(), (macos + "/ditto.real").c_str()), 0);
        support::writeFile(macos + "/ditto",
                           "#!/bin/sh\n\"$(dirname \"$0\")/ditto.real\" \"$@\" || exit $?\n" + after + "\n",
                           0755);
        return macos + "/Installer";
    }
    // A shell command as nobody, for `after`.
    static std::string nobodyRuns(const std::string& command) {
        std::string line;
        for (const auto& part : support::asNobody())
            line += part + " ";
        return line + "/bin/sh -c \"" + command + "\"";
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
    bool succeeds;    // the right outcome: "$" without "F" (the link itself was the target)
    const char* says; // a status text says why the step failed; none when it need not
    // What else must hold afterwards.
    std::function<void(Scene&)> check = [](Scene&) {};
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
    if (row.says) {
        EXPECT_THAT(result.out, HasSubstr(row.says));
    }
    row.check(scene);
}

INSTANTIATE_TEST_SUITE_P(
    , PlantedLink,
    ::testing::Values(
        Row{"CreateBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/sub", s.victim);
                return std::make_shared<CreateDirectoryStep>(s.game + "/sub/x");
            },
            false, kNotFollowed},
        Row{"CreateAtADanglingLink",
            [](Scene& s) {
                s.plant(s.game + "/new", s.victim + "/new");
                return std::make_shared<CreateDirectoryStep>(s.game + "/new");
            },
            false, nullptr},
        Row{"CopyOntoALinkedTarget",
            [](Scene& s) {
                s.asOtherUser("mkdir -m 777 '" + s.game + "/Docs'");
                s.plant(s.game + "/Docs/passwd", s.victim + "/passwd");
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/passwd"},
                                                       s.game + "/Docs");
            },
            false, nullptr},
        Row{"CopyBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/sub", s.victim);
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/readme"},
                                                       s.game + "/sub/Docs");
            },
            false, kNotFollowed},
        Row{"CopyIntoALinkedFolder",
            [](Scene& s) {
                s.plant(s.game + "/Docs", s.victim + "/Docs");
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/readme"},
                                                       s.game + "/Docs");
            },
            false, kNotFollowed},
        // The link is what the list names: it goes, and what it points to stays.
        Row{"DeleteALink",
            [](Scene& s) {
                s.plant(s.game + "/plugins", s.victim);
                return std::make_shared<DeleteFilesStep>(std::vector<std::string>{s.game + "/plugins"});
            },
            true, nullptr},
        Row{"DeleteBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/plugins", s.victim);
                return std::make_shared<DeleteFilesStep>(
                    std::vector<std::string>{s.game + "/plugins/Patch 1.2"});
            },
            false, kNotFollowed},
        Row{"OwnerAndModeOfALink",
            [](Scene& s) {
                s.plant(s.game + "/app", s.victim + "/passwd");
                return std::make_shared<SetOwnerAndModeStep>(s.game + "/app", "nobody", "777");
            },
            true, nullptr},
        Row{"OwnerAndModeBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/app", s.victim);
                return std::make_shared<SetOwnerAndModeStep>(s.game + "/app/passwd", "nobody", "777");
            },
            false, kNotFollowed},
        Row{"UnzipIntoALinkedFolder",
            [](Scene& s) {
                s.plant(s.game + "/G", s.victim);
                return s.extract(s.game + "/G");
            },
            false, kNotFollowed},
        Row{"UnzipBelowAMiddleLink",
            [](Scene& s) {
                s.plant(s.game + "/sub", s.victim);
                return s.extract(s.game + "/sub/G");
            },
            false, kNotFollowed},
        // The payload holds docs as a folder of its own: the planted link gives way to it.
        Row{"UnzipOverALinkInTheDestination",
            [](Scene& s) {
                s.asOtherUser("mkdir -m 777 '" + s.game + "/G'");
                s.plant(s.game + "/G/docs", s.victim + "/Docs");
                return s.extract(s.game + "/G");
            },
            true, nullptr},
        // A folder of root's that nobody may write through an ACL alone, its mode showing 0775.
        Row{"OwnerAndModeBelowALinkInAnAclFolder",
            [](Scene& s) {
                s.plant(s.aclFolder() + "/sub", s.victim);
                return std::make_shared<SetOwnerAndModeStep>(s.dir / "shared/sub/passwd", "nobody", "777");
            },
            false, kNotFollowed},
        Row{"DeleteBelowALinkInAnAclFolder",
            [](Scene& s) {
                s.plant(s.aclFolder() + "/sub", s.victim);
                return std::make_shared<DeleteFilesStep>(std::vector<std::string>{s.dir / "shared/sub/Docs"});
            },
            false, kNotFollowed},
        Row{"CopyBelowALinkInAnAclFolder",
            [](Scene& s) {
                s.plant(s.aclFolder() + "/sub", s.victim);
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/readme"},
                                                       s.dir / "shared/sub/Docs");
            },
            false, kNotFollowed},
        Row{"OwnerAndModeOfAHardLink",
            [](Scene& s) {
                s.hardLink(s.victim + "/passwd", s.game + "/app");
                return std::make_shared<SetOwnerAndModeStep>(s.game + "/app", "nobody", "777");
            },
            false, "/app"},
        Row{"CopyOntoAHardLink",
            [](Scene& s) {
                s.asOtherUser("mkdir -m 777 '" + s.game + "/Docs'");
                s.hardLink(s.victim + "/passwd", s.game + "/Docs/passwd");
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.disc + "/passwd"},
                                                       s.game + "/Docs");
            },
            false, "other hard links"},
        // Read as root and copied where that user can read it, were the link followed.
        Row{"CopyASourceBehindAnotherUsersLink",
            [](Scene& s) {
                s.plant(s.game + "/Tag1", s.victim + "/Contents/Info.plist");
                return std::make_shared<CopyFilesStep>(std::vector<std::string>{s.game + "/Tag1"},
                                                       s.game + "/tags");
            },
            false, kNotFollowed, [](Scene& s) { EXPECT_FALSE(support::exists(s.game + "/tags/Tag1")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The races of the owner pass, shown without timing: between the unpack and the owner pass, the
// unpacking tool's copy does what another user could do meanwhile. Each row gives the payload's
// entries, the destination and that change.
struct AfterUnpackRow {
    const char* name;
    std::function<std::vector<support::ZipEntry>(Scene&)> entries;
    std::function<std::string(Scene&)> destination;
    std::function<std::string(Scene&)> after;
    const char* says;
};

void PrintTo(const AfterUnpackRow& row, std::ostream* os) {
    *os << row.name;
}

class BetweenUnpackAndOwnerPass : public ::testing::TestWithParam<AfterUnpackRow> {};

TEST_P(BetweenUnpackAndOwnerPass, NothingOutsideTheGameFolderChanges) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Scene s;
    const AfterUnpackRow& row = GetParam();
    const std::string zip = s.dir / "moved.zip", archive = s.dir / "moved.zip.7z";
    support::writeZip(zip, row.entries(s));
    support::writeFile(archive, lzmatest::encode(support::readFile(zip)));
    const std::string destination = row.destination(s);
    const std::string installer = s.bundleRunningAfterUnpack(row.after(s) + " || exit 99");
    const Snapshot before = snapshot(s.victim);

    auto step = std::make_shared<ExtractArchiveStep>(archive, destination, "nobody", "777", std::nullopt);
    auto result = runBounded(step, installer);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(snapshot(s.victim), before) << result.err;
    EXPECT_THAT(testsupport::messagesOf(result.out), Contains("F")) << result.out;
    EXPECT_THAT(result.out + result.err, HasSubstr(row.says));
}

// Files of the payload in other/a/, and the payload's own link sub/a. The zip holds no entries for
// the folders, so the pass has none to change before it reaches the files: as when the other user
// waits until the pass has opened other/ to everyone and then moves sub/ onto it.
std::vector<support::ZipEntry> linkedPayload(const std::string& top, const std::string& target) {
    return {support::zipFile(top + "other/a/passwd", "payload"),
            support::zipFile(top + "other/a/Docs/readme", "payload"),
            support::zipLink(top + "sub/a", target)};
}

std::string moveSubOntoOther(const std::string& folder) {
    return Scene::nobodyRuns("mv '" + folder + "/other' '" + folder + "/other.x' && mv '" + folder +
                             "/sub' '" + folder + "/other'");
}

INSTANTIATE_TEST_SUITE_P(
    , BetweenUnpackAndOwnerPass,
    ::testing::Values(
        AfterUnpackRow{"APayloadsAbsoluteLinkMovedInTheOpenGameFolder",
                       [](Scene& s) { return linkedPayload("", s.victim); }, [](Scene& s) { return s.game; },
                       [](Scene& s) { return moveSubOntoOther(s.game); }, kNotFollowed},
        AfterUnpackRow{"APayloadsClimbingLinkMovedInTheOpenGameFolder",
                       [](Scene&) { return linkedPayload("", "../../victim"); },
                       [](Scene& s) { return s.game; }, [](Scene& s) { return moveSubOntoOther(s.game); },
                       kNotFollowed},
        // A game folder of root's: the folder that the pass opened to everyone first is enough.
        AfterUnpackRow{
            "APayloadsLinkMovedBelowAFolderThePassOpenedFirst",
            [](Scene& s) { return linkedPayload("top/", s.victim); },
            [](Scene& s) {
                ::chmod(s.game.c_str(), 0755);
                return s.game;
            },
            [](Scene& s) { return "chmod 777 '" + s.game + "/top' && " + moveSubOntoOther(s.game + "/top"); },
            kNotFollowed},
        // A folder of the bundle swapped for another user's link in a folder already opened to all.
        AfterUnpackRow{"AFolderSwappedForALink",
                       [](Scene&) {
                           return std::vector<support::ZipEntry>{
                               support::zipFolder("App/"), support::zipFolder("App/Contents/"),
                               support::zipFile("App/Contents/Info.plist", "payload plist")};
                       },
                       [](Scene& s) { return s.game + "/G"; },
                       [](Scene& s) {
                           const std::string app = s.game + "/G/App";
                           return "chmod 777 '" + app + "' && " +
                                  Scene::nobodyRuns("mv '" + app + "/Contents' '" + app +
                                                    "/Contents.moved' && ln -s '" + s.victim +
                                                    "/Contents' '" + app + "/Contents'");
                       },
                       kNotFollowed},
        // A file of the payload swapped for a hard link to a file of root's.
        AfterUnpackRow{"AFileSwappedForAHardLink",
                       [](Scene&) {
                           return std::vector<support::ZipEntry>{
                               support::zipFolder("docs/"),
                               support::zipFile("docs/readme", "payload readme")};
                       },
                       [](Scene& s) { return s.game + "/G"; },
                       [](Scene& s) {
                           return "rm '" + s.game + "/G/docs/readme' && ln '" + s.victim + "/Docs/readme' '" +
                                  s.game + "/G/docs/readme'";
                       },
                       "/G/docs/readme"}),
    [](const auto& info) { return std::string(info.param.name); });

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

namespace {

// The installing user's own link: ~/Games leads to a folder of root's where the game lies (the case
// that needs administrator rights). The interface hands the helper the folder's real path, so the
// helper never meets the link in the home folder, where it would follow none.
TEST(UsersOwnLink, AnUpdateThroughTheInterfaceOfAFolderReachedThroughItSucceeds) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir home, games;
    ::chmod(games.path().c_str(), 0755);
    const std::string game = games / "Tarnhold II";
    support::makeDirs(game + "/tags");
    for (auto name : tarnhold::TAG_NAMES)
        support::writeFile(game + "/tags/" + std::string(name), "tag");
    support::writeFile(game + "/Read Me 1.1.txt", "an old release's read-me");
    ASSERT_EQ(::chown(home.path().c_str(), support::nobodyUid(), support::nobodyGid()), 0);
    std::vector<std::string> link = support::asNobody();
    link.insert(link.end(), {"/bin/ln", "-s", games.path(), home / "Games"});
    ASSERT_EQ(support::run(link).status, 0);

    auto r =
        onXServer("update-run.sh", support::installerExe(), home.path(), "1440x900", {"HOME=" + home.path()});
    const std::string err = errorOutput(home.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err << err;
    EXPECT_NE(r.out.find("STATUS=0"), std::string::npos) << r.out << err;
    EXPECT_EQ(err.find("FAILED!"), std::string::npos) << err;
    EXPECT_TRUE(support::exists(game + "/Read Me 1.8.4.txt")) << err;
    EXPECT_TRUE(support::exists(game + "/Editor Documentation/Map Editor Guide.txt")) << err;
    EXPECT_FALSE(support::exists(game + "/Read Me 1.1.txt")) << err;
    EXPECT_TRUE(S_ISLNK(support::lstatOf(home / "Games").st_mode));
}

} // namespace
