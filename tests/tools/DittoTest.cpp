// The unpacking tool as the command runner runs it.

#include "TestSupport.h"
#include "ZipFixture.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/runner/CommandRunner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using support::zipFile;
using support::zipFolder;
using support::zipLink;

namespace {

bool unzip(const std::string& zip, const std::string& destination) {
    tarnhold::setExecutablePath(support::installerExe());
    return tarnhold::CommandRunner::forLauncher(tarnhold::CommandRunner::plainLauncher())
        ->unzip(zip, destination);
}

struct stat lstatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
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
