// The unpacking tool as the command runner runs it.

#include "RawZipFixture.h"
#include "TestMount.h"
#include "TestSupport.h"
#include "ZipFixture.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/runner/CommandRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using support::lstatOf;
using support::randomBytes;
using support::zipFile;
using support::zipFolder;
using support::zipLink;

namespace {

bool unzip(const std::string& zip, const std::string& destination) {
    tarnhold::setExecutablePath(support::installerExe());
    return tarnhold::CommandRunner::forLauncher(tarnhold::CommandRunner::plainLauncher())
        ->unzip(zip, destination);
}

std::string linkTarget(const std::string& path) {
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

std::set<std::string> names(const std::string& folder) {
    std::set<std::string> found;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                found.insert(e->d_name);
        ::closedir(d);
    }
    return found;
}

std::string ditto() {
    return support::bundleMacOSDir() + "/ditto";
}

// The tool started in folder with a relative destination, as the helper starts it.
support::ProcessResult dittoIn(const std::string& folder, const std::string& zip,
                               const std::string& destination) {
    return support::run({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" -x -k --sequesterRsrc \"$3\" \"$4\"",
                         "sh", folder, ditto(), zip, destination});
}

} // namespace

TEST(Ditto, WritesFoldersFilesAndLinksAsStoredIntoANewDestination) {
    support::TempDir dir;
    const std::string zip = dir / "payload.zip";
    const time_t folderTime = 1'100'000'000, fileTime = 1'200'000'000;
    auto folder = zipFolder("Game.app/", 0750);
    folder.mtime = folderTime;
    auto game = zipFile("Game.app/Contents/MacOS/game", "#!/bin/sh\n", 0755);
    game.mtime = fileTime;
    support::writeZip(zip, {folder, game, zipFile("Game.app/readme.txt", "private", 0600),
                            zipLink("Game.app/current", "Contents"), zipLink("dangling", "/nowhere/at all"),
                            zipFolder("__MACOSX/"), zipFile("__MACOSX/Game.app/._readme.txt", "fork")});
    const std::string dest = dir / "a b/c/Game Folder";

    ASSERT_TRUE(unzip(zip, dest));

    EXPECT_EQ(lstatOf(dest + "/Game.app").st_mode, S_IFDIR | 0750u);
    EXPECT_EQ(lstatOf(dest + "/Game.app").st_mtime, folderTime);
    EXPECT_EQ(support::readFile(dest + "/Game.app/Contents/MacOS/game"), "#!/bin/sh\n");
    EXPECT_EQ(lstatOf(dest + "/Game.app/Contents/MacOS/game").st_mode, S_IFREG | 0755u);
    EXPECT_EQ(lstatOf(dest + "/Game.app/Contents/MacOS/game").st_mtime, fileTime);
    EXPECT_EQ(lstatOf(dest + "/Game.app/readme.txt").st_mode, S_IFREG | 0600u);
    EXPECT_TRUE(S_ISLNK(lstatOf(dest + "/Game.app/current").st_mode));
    EXPECT_EQ(linkTarget(dest + "/Game.app/current"), "Contents");
    EXPECT_EQ(linkTarget(dest + "/dangling"), "/nowhere/at all");
    EXPECT_TRUE(S_ISREG(lstatOf(dest + "/__MACOSX/Game.app/._readme.txt").st_mode));
    EXPECT_EQ(support::readFile(dest + "/__MACOSX/Game.app/._readme.txt"), "fork");
}

TEST(Ditto, ReplacesExistingFilesAndLinksWithoutFollowingThem) {
    support::TempDir dir;
    const std::string dest = dir / "dest", outside = dir / "outside.txt";
    support::makeDirs(dest);
    support::writeFile(dest + "/old.txt", "an older and longer content", 0600);
    support::writeFile(outside, "untouched");
    ASSERT_EQ(::symlink(outside.c_str(), (dest + "/linked.txt").c_str()), 0);
    support::writeZip(dir / "p.zip", {zipFile("old.txt", "new", 0644), zipFile("linked.txt", "replaced")});

    ASSERT_TRUE(unzip(dir / "p.zip", dest));

    EXPECT_EQ(support::readFile(dest + "/old.txt"), "new");
    EXPECT_EQ(lstatOf(dest + "/old.txt").st_mode, S_IFREG | 0644u);
    EXPECT_TRUE(S_ISREG(lstatOf(dest + "/linked.txt").st_mode));
    EXPECT_EQ(support::readFile(dest + "/linked.txt"), "replaced");
    EXPECT_EQ(support::readFile(outside), "untouched");
}

// Every row tries to write "escaped" beside the destination; the harmless entry after it still lands.
TEST(Ditto, RefusesNamesThatLeaveTheDestination) {
    struct Case {
        const char* name;
        std::vector<support::ZipEntry> entries; // "OUT" in a name or target stands for the outer folder
        bool linkOnDisk;                        // dest/"d" is a link to the outer folder before unpacking
    };
    const std::vector<Case> cases = {
        {"DotDot", {zipFile("../escaped", "x")}, false},
        {"DotDotInside", {zipFolder("sub/"), zipFile("sub/../../escaped", "x")}, false},
        {"Absolute", {zipFile("OUT/escaped", "x")}, false},
        {"ThroughLinkFromZip", {zipLink("l", "OUT"), zipFile("l/escaped", "x")}, false},
        {"ThroughFolderLinkFromZip", {zipLink("l", ".."), zipFile("l/escaped", "x")}, false},
        {"ThroughLinkOnDisk", {zipFile("d/escaped", "x")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        const std::string dest = dir / "dest";
        support::makeDirs(dest);
        if (c.linkOnDisk) {
            ASSERT_EQ(::symlink(dir.path().c_str(), (dest + "/d").c_str()), 0);
        }
        auto entries = c.entries;
        for (auto& e : entries) {
            for (std::string* text : {&e.name, &e.content}) {
                if (text->rfind("OUT", 0) == 0)
                    text->replace(0, 3, dir.path());
            }
        }
        entries.push_back(zipFile("fine.txt", "ok"));
        support::writeZip(dir / "p.zip", entries);

        EXPECT_FALSE(unzip(dir / "p.zip", dest));

        EXPECT_EQ(names(dir.path()), (std::set<std::string>{"dest", "p.zip"}));
        EXPECT_EQ(support::readFile(dest + "/fine.txt"), "ok");
    }
}

TEST(Ditto, EndsWithAStatusAndALineOnItsErrorOutput) {
    support::TempDir dir;
    support::writeFile(dir / "text.zip", "this is not a zip archive\n");
    support::writeZip(dir / "empty.zip", {});

    auto notZip = support::run({ditto(), "-x", "-k", "--sequesterRsrc", dir / "text.zip", dir / "out"});
    EXPECT_NE(notZip.status, 0);
    EXPECT_NE(notZip.err.find(dir / "text.zip"), std::string::npos) << notZip.err;
    EXPECT_EQ(notZip.out, "");

    auto empty = support::run({ditto(), "-x", "-k", "--sequesterRsrc", dir / "empty.zip", dir / "new/out"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_TRUE(support::exists(dir / "new/out"));

    for (const std::vector<std::string>& args : {std::vector<std::string>{"-x", dir / "empty.zip", dir / "o"},
                                                 {"-x", "-k", dir / "empty.zip"},
                                                 {"-x", "-k", "-V", dir / "empty.zip", dir / "o"}}) {
        std::vector<std::string> argv = {ditto()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto bad = support::run(argv);
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.err.find("usage: ditto"), std::string::npos);
    }
}

// Each row's zip holds one entry that cannot be read intact between two good ones; the bad entry's
// name had an older file, which must not survive either (nor may a zero-filled one take its place).
TEST(Ditto, AnEntryThatIsNotReadIntactFailsWithItsNameAndLeavesNoFile) {
    struct Case {
        const char* name;
        std::function<void(const std::string& zip)> make;
        const char* cause;
    };
    const std::string data = randomBytes(100000, 3) + std::string(200000, 'z');
    const std::vector<Case> cases = {
        {"StoredWithAWrongCrc",
         [&](const std::string& zip) {
             support::writeFile(
                 zip, ziptest::storedZip({{"a.txt", "first"}, {"bad.bin", data, true}, {"z.txt", "last"}}));
         },
         "CRC"},
        {"StoredWithAChangedByte",
         [&](const std::string& zip) {
             std::string bytes =
                 ziptest::storedZip({{"a.txt", "first"}, {"bad.bin", data}, {"z.txt", "last"}});
             bytes[bytes.find(data) + 5000] ^= 0x40;
             support::writeFile(zip, bytes);
         },
         "CRC"},
        {"DamagedDeflateStream",
         [&](const std::string& zip) {
             support::writeZip(
                 zip, {zipFile("a.txt", "first"), zipFile("bad.bin", data), zipFile("z.txt", "last")});
             std::string bytes = support::readFile(zip);
             bytes[bytes.size() / 2] ^= 0x10;
             support::writeFile(zip, bytes);
         },
         "ZIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        c.make(dir / "p.zip");
        support::makeDirs(dir / "dest");
        support::writeFile(dir / "dest/bad.bin", std::string(data.size(), 'o'));

        auto result = support::run({ditto(), "-x", "-k", "--sequesterRsrc", dir / "p.zip", dir / "dest"});

        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, testing::HasSubstr("ditto: bad.bin: "));
        EXPECT_THAT(result.err, testing::HasSubstr(c.cause));
        EXPECT_EQ(names(dir / "dest"), (std::set<std::string>{"a.txt", "z.txt"}));
        EXPECT_EQ(support::readFile(dir / "dest/z.txt"), "last");
    }
}

// A destination on a full volume: the entry that does not fit fails and is removed, not left at
// its stated length with zeros where the data should be.
TEST(Ditto, AFullVolumeFailsTheEntryAndRemovesIt) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TempDir dir;
    const std::string blob = randomBytes(6'000'000, 11);
    support::writeZip(dir / "p.zip", {zipFile("small.txt", "fits"), zipFile("blob1.bin", blob),
                                      zipFile("after.txt", "fits too")});
    support::makeDirs(dir / "dest");
    support::TestMount tiny(dir / "dest", "tmpfs", "size=2m");
    ASSERT_TRUE(tiny.mounted());

    auto result = support::run({ditto(), "-x", "-k", "--sequesterRsrc", dir / "p.zip", dir / "dest"});

    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, testing::HasSubstr("ditto: blob1.bin: write failed: No space left on device"));
    EXPECT_FALSE(support::exists(dir / "dest/blob1.bin"));
    EXPECT_EQ(support::readFile(dir / "dest/small.txt"), "fits");
    EXPECT_EQ(support::readFile(dir / "dest/after.txt"), "fits too");
}

// Runs of zeros are written as holes; the file still reads back as stored and is exactly as long.
TEST(Ditto, ZeroRunsReadBackAsStoredAtTheExactLength) {
    support::TempDir dir;
    const std::string middle = "head" + std::string(300000, '\0') + "tail";
    const std::string trailing = "head" + std::string(300000, '\0');
    support::writeFile(dir / "p.zip", ziptest::storedZip({{"middle", middle},
                                                          {"trailing", trailing},
                                                          {"zeros", std::string(200000, '\0')}}));
    ASSERT_TRUE(unzip(dir / "p.zip", dir / "dest"));
    EXPECT_TRUE(support::readFile(dir / "dest/middle") == middle);
    EXPECT_TRUE(support::readFile(dir / "dest/trailing") == trailing);
    EXPECT_TRUE(support::readFile(dir / "dest/zeros") == std::string(200000, '\0'));
}

// The helper starts the tool in the destination's pinned parent with "./name" (or "." for the
// pinned folder itself); a link in place of the destination is refused as root, not followed.
TEST(Ditto, TakesARelativeDestinationAndFollowsNoLinkToIt) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    // Root's own link is followed only below folders that root alone can write.
    support::TempDir dir{support::rootOnlyFolder()};
    support::writeZip(dir / "p.zip", {zipFolder("Maps/", 0750), zipFile("Maps/a.map", "map")});
    support::makeDirs(dir / "parent/existing");
    support::makeDirs(dir / "elsewhere");
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "parent/linked").c_str()), 0);
    // A link to the destination's parent in a folder that anyone can write, and one in root's own.
    support::makeDirs(dir / "open", 0777);
    ASSERT_EQ(::symlink((dir / "parent").c_str(), (dir / "open/via").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "parent").c_str(), (dir / "via").c_str()), 0);
    struct Case {
        const char* name;
        std::string folder, destination;
        std::string landed; // where Maps/a.map must be, empty when refused
        std::string refusal = "Cannot extract through symlink";
    };
    const std::vector<Case> cases = {
        {"Missing", dir / "parent", "./new", dir / "parent/new"},
        {"Existing", dir / "parent", "./existing", dir / "parent/existing"},
        {"ThePinnedFolder", dir / "parent/existing", ".", dir / "parent/existing"},
        {"Nested", dir / "parent", "./a/b", dir / "parent/a/b"},
        {"LinkedRelative", dir / "parent", "./linked", ""},
        {"AbsoluteThroughAnOpenFoldersLink", dir.path(), dir / "open/via/absolute", "",
         "a link in it was not followed"},
        {"AbsoluteThroughRootsOwnLink", dir.path(), dir / "via/own", dir / "parent/own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = dittoIn(c.folder, dir / "p.zip", c.destination);
        if (c.landed.empty()) {
            EXPECT_EQ(result.status, 1);
            EXPECT_THAT(result.err, testing::HasSubstr(c.refusal));
            EXPECT_TRUE(names(dir / "elsewhere").empty());
            EXPECT_FALSE(support::exists(dir / "parent/absolute"));
        } else {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(support::readFile(c.landed + "/Maps/a.map"), "map");
            EXPECT_EQ(lstatOf(c.landed + "/Maps").st_mode, S_IFDIR | 0750u);
        }
    }
}

// What already stands where an entry lands: a folder that is not empty may hold the user's files and
// is never removed for a file or a link (that entry fails with its name and why); anything else is
// replaced. The entry after it still lands.
TEST(Ditto, ReplacesWhatStandsInTheWayButNoFolderThatHoldsFiles) {
    struct Case {
        const char* name;
        support::ZipEntry entry; // named "x"
        std::function<void(const std::string&)> inTheWay;
        bool replaced;
    };
    auto nonEmptyFolder = [](const std::string& x) {
        support::makeDirs(x);
        support::writeFile(x + "/mine.txt", "the user's");
    };
    auto emptyFolder = [](const std::string& x) { support::makeDirs(x); };
    auto file = [](const std::string& x) { support::writeFile(x, "an older file"); };
    const std::vector<Case> cases = {
        {"NonEmptyFolderForAFile", zipFile("x", "new"), nonEmptyFolder, false},
        {"NonEmptyFolderForALink", zipLink("x", "target"), nonEmptyFolder, false},
        {"EmptyFolderForAFile", zipFile("x", "new"), emptyFolder, true},
        {"EmptyFolderForALink", zipLink("x", "target"), emptyFolder, true},
        {"FileForALink", zipLink("x", "target"), file, true},
        {"FileForAFolder", zipFolder("x/"), file, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        const std::string dest = dir / "dest";
        support::makeDirs(dest);
        c.inTheWay(dest + "/x");
        support::writeZip(dir / "p.zip", {c.entry, zipFile("after.txt", "ok")});

        auto result = dittoIn(dest, dir / "p.zip", ".");

        EXPECT_EQ(support::readFile(dest + "/after.txt"), "ok");
        if (!c.replaced) {
            EXPECT_EQ(result.status, 1);
            EXPECT_THAT(result.err,
                        testing::HasSubstr("ditto: x: cannot replace the existing folder: it is not empty"));
            EXPECT_EQ(support::readFile(dest + "/x/mine.txt"), "the user's");
            continue;
        }
        EXPECT_EQ(result.status, 0) << result.err;
        switch (c.entry.kind) {
        case support::ZipEntry::Kind::File:
            EXPECT_EQ(support::readFile(dest + "/x"), "new");
            break;
        case support::ZipEntry::Kind::Link:
            EXPECT_EQ(linkTarget(dest + "/x"), "target");
            break;
        case support::ZipEntry::Kind::Folder:
            EXPECT_TRUE(S_ISDIR(lstatOf(dest + "/x").st_mode));
            break;
        }
    }
}

// A file or link in the way that has a second name elsewhere (a file of root's linked into the game
// folder, or the user's own hard-link backup) loses only the name in the way: the entry is written
// as a new file, and the other name keeps what it holds, its owner and its mode.
TEST(Ditto, AFileWithASecondHardLinkIsReplacedAndTheOtherNameKeepsItsData) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string dest = dir / "dest";
    support::makeDirs(dest);
    support::writeFile(dir / "elsewhere", "someone else's", 0600);
    ASSERT_EQ(::link((dir / "elsewhere").c_str(), (dest + "/x").c_str()), 0);
    ASSERT_EQ(::symlink("old", (dest + "/l").c_str()), 0);
    ASSERT_EQ(::link((dest + "/l").c_str(), (dest + "/l2").c_str()), 0);
    support::writeZip(dir / "p.zip",
                      {zipFile("x", "new", 0644), zipLink("l", "new"), zipFile("after.txt", "ok")});

    auto result = dittoIn(dest, dir / "p.zip", ".");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(support::readFile(dest + "/x"), "new");
    EXPECT_EQ(lstatOf(dest + "/x").st_nlink, 1u);
    EXPECT_EQ(support::readFile(dir / "elsewhere"), "someone else's");
    const struct stat other = lstatOf(dir / "elsewhere");
    EXPECT_EQ(other.st_nlink, 1u);
    EXPECT_EQ(other.st_mode & 07777, 0600u);
    EXPECT_EQ(other.st_uid, 0u);
    EXPECT_EQ(linkTarget(dest + "/l"), "new");
    EXPECT_EQ(linkTarget(dest + "/l2"), "old");
    EXPECT_EQ(support::readFile(dest + "/after.txt"), "ok");
}

// Run as the user, a link the user keeps in the game folder is followed as the system follows it:
// the payload's folder of that name is written into the folder it points to, and the link stays.
// A link the zip itself makes is still never followed.
TEST(Ditto, AsTheUserFollowsALinkAlreadyInTheDestination) {
    support::TempDir dir;
    if (!support::isRerun()) {
        ::chmod(dir.path().c_str(), 0777);
        RERUN_TEST_AS(support::asNobody(), "");
    }
    ASSERT_NE(::geteuid(), 0u);
    const std::string dest = dir / "Game", mine = dir / "MyPlugins";
    support::makeDirs(dest);
    support::makeDirs(mine);
    support::writeFile(mine + "/own.plugin", "the user's");
    ASSERT_EQ(::symlink(mine.c_str(), (dest + "/plugins").c_str()), 0);
    support::writeZip(dir / "p.zip", {zipFolder("plugins/"), zipFile("plugins/std.plugin", "standard"),
                                      zipLink("made", mine), zipFile("made/escaped", "x")});

    auto result = dittoIn(dest, dir / "p.zip", ".");

    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, testing::HasSubstr("ditto: made/escaped: Cannot extract through symlink"));
    EXPECT_TRUE(S_ISLNK(lstatOf(dest + "/plugins").st_mode));
    EXPECT_EQ(support::readFile(mine + "/std.plugin"), "standard");
    EXPECT_EQ(support::readFile(mine + "/own.plugin"), "the user's");
    EXPECT_FALSE(support::exists(mine + "/escaped"));
}
