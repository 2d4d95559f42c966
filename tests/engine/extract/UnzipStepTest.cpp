// The zip unpacking step: its listing, and its verdicts on what the real unpacking tool wrote.

#include "engine/extract/UnzipStep.h"
#include "RawZipFixture.h"
#include "TestSupport.h"
#include "ZipFixture.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/runner/CommandRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;
using support::zipFile;
using support::zipFolder;
using support::zipLink;

namespace {

using Reports = std::vector<std::pair<std::string, std::string>>;

// Keeps each report with its key, in the order given, so a test can compare the whole list and
// notice an extra report as well as a missing one.
struct RecordingListener : StepListener {
    Reports reports;
    void report(const std::string& key, const std::string& text) override { reports.emplace_back(key, text); }
};

// The part of an entry that the tests compare. The defaulted operator lets whole vectors be
// compared at once, and refused defaults to false so that ordinary rows need only a path and a
// size.
struct Listed {
    std::string path;
    int64_t size;
    bool refused = false;
    bool operator==(const Listed&) const = default;
};

// Copies the step's entries in their own order; the comparisons therefore check the order too.
std::vector<Listed> listing(const UnzipStep& step) {
    std::vector<Listed> out;
    for (const auto& r : step.entries())
        out.push_back({r.path, r.size, r.refused});
    return out;
}

// Shows a row readably when two listings differ. GoogleTest looks for it in the namespace of
// Listed.
void PrintTo(const Listed& l, std::ostream* os) {
    *os << l.path << " (" << l.size << (l.refused ? ", refused)" : ")");
}

// Runs each command, then says something on its error output and fails.
struct FailingUnzip : ProcessLauncher {
    std::unique_ptr<Process> startProcess(const Command& command, const LaunchOptions& options) override {
        // The word "sh" after the script fills $0, so "$@" is exactly the original command, with
        // spaces in its arguments intact. The semicolons make the exit status 1 even where the
        // command itself succeeded.
        Command wrapped = {"/bin/sh", "-c", "\"$@\"; echo 'it went wrong' >&2; exit 1", "sh"};
        wrapped.insert(wrapped.end(), command.begin(), command.end());
        return PlainProcessLauncher().startProcess(wrapped, options);
    }
};

// The executable path is a process-wide setting and must be in place before execute runs. Nothing
// is returned here: the tests learn the outcome from verify.
void unpack(UnzipStep& step) {
    setExecutablePath(support::installerExe());
    step.execute(*CommandRunner::forLauncher(CommandRunner::plainLauncher()));
}

std::string sized(size_t n) {
    return std::string(n, 'z');
}

// A bundle as the payloads hold one, with links and the Finder's "__MACOSX" leftovers.
std::vector<support::ZipEntry> bundleZip() {
    // Folders carry a trailing slash in their names and links store their target as data. Both
    // matter for the listed paths and sizes checked below.
    return {zipFolder("Tarnhold II.app/"),
            zipFolder("Tarnhold II.app/Contents/"),
            zipFile("Tarnhold II.app/Contents/Info.plist", sized(1500)),
            zipFile("Tarnhold II.app/Contents/MacOS/Tarnhold II", sized(4000), 0755),
            zipLink("Tarnhold II.app/Contents/Current", "MacOS"),
            zipFolder("__MACOSX/"),
            zipFile("__MACOSX/Tarnhold II.app/._Info.plist", sized(82)),
            zipFile("Read Me.txt", sized(10))};
}

} // namespace

TEST(UnzipStep, ListsEveryEntryButTheMacosxOnesAndCountsThemAll) {
    support::TempDir dir;
    support::writeZip(dir / "p.zip", bundleZip());
    const std::string dest = dir / "Game Folder";

    // Nothing has been unpacked and the destination does not exist: the listing comes from the zip
    // alone.
    UnzipStep step(dir / "p.zip", dest);

    // The link counts with the length of its target, so "MacOS" gives 5, and folders count 0.
    std::vector<Listed> expected = {{dest + "/Tarnhold II.app/", 0},
                                    {dest + "/Tarnhold II.app/Contents/", 0},
                                    {dest + "/Tarnhold II.app/Contents/Info.plist", 1500},
                                    {dest + "/Tarnhold II.app/Contents/MacOS/Tarnhold II", 4000},
                                    {dest + "/Tarnhold II.app/Contents/Current", 5},
                                    {dest + "/Read Me.txt", 10}};
    EXPECT_EQ(listing(step), expected);
    // file() drops the trailing slash of a folder's path and leaves a file's path as it is.
    EXPECT_EQ(step.entries()[0].file(), dest + "/Tarnhold II.app");
    EXPECT_EQ(step.entries()[2].file(), step.entries()[2].path);
    // The leftovers are missing from the listing but their 82 bytes are in the total, since they
    // are written to the disk too: 5597 bytes in all.
    EXPECT_EQ(step.totalSize(), 1500 + 4000 + 5 + 82 + 10);
    EXPECT_EQ(step.requiredBytes(), step.totalSize());
    EXPECT_EQ(step.kind(), "UnzipStep");
}

TEST(UnzipStep, UnpacksWithTheToolAndVerifiesWhatItWrote) {
    support::TempDir dir;
    auto entries = bundleZip();
    // Adds names with two-byte UTF-8 characters, in a folder that has no entry of its own.
    entries.push_back(zipFile("caf\xc3\xa9/na\xc3\xafve.txt", "utf-8 names"));
    support::writeZip(dir / "p.zip", entries);
    // Neither "new" nor the folder below it exists yet, so unpacking has to create both.
    UnzipStep step(dir / "p.zip", dir / "new/Game Folder");
    RecordingListener listener;
    step.addListener(&listener);

    unpack(step);

    // The same text goes out under two keys, debug first.
    EXPECT_EQ(listener.reports, (Reports{{"debug", "Writing files"}, {"message", "Writing files"}}));
    EXPECT_TRUE(support::exists(dir / "new/Game Folder/__MACOSX/Tarnhold II.app/._Info.plist"));
    EXPECT_TRUE(step.verify());
    // A verify that succeeds reports nothing, so the count stays at the two reports from
    // unpacking.
    EXPECT_EQ(listener.reports.size(), 2u);
}

TEST(UnzipStep, AZipOfFoldersVerifiesAsSoonAsTheFoldersExist) {
    support::TempDir dir;
    support::writeZip(dir / "p.zip", {zipFolder("Maps/"), zipFolder("Maps/Custom/")});
    UnzipStep step(dir / "p.zip", dir / "dest");
    RecordingListener listener;
    step.addListener(&listener);

    // Verify may be called before execute. It stops at the first missing folder and names it
    // without its slash.
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.reports, (Reports{{"debug", "Verify failed on " + dir / "dest/Maps: not found"}}));
    // The folders are made by the test and not by the tool: for a folder entry verify asks only
    // whether a folder stands there.
    support::makeDirs(dir / "dest/Maps/Custom");
    EXPECT_TRUE(step.verify());
}

// After a good unpack, each row spoils the result and names the one text that verify gives.
TEST(UnzipStep, VerifyStopsAtTheFirstRecordThatDoesNotMatch) {
    // The spoil function changes the unpacked destination. An ASSERT inside it leaves only that
    // function, so the test goes on to its checks.
    struct Case {
        const char* name;
        std::vector<support::ZipEntry> entries;
        std::function<void(const std::string& dest)> spoil;
        std::string failure; // the text after "Verify failed on <dest>/"
    };
    // Several rows keep the size equal on purpose, so that only the type or the target can give
    // the change away. In the last row the link stores 7 bytes of target and points to a file of
    // 10; "z" is removed so that its report proves verify went past the link.
    const std::vector<Case> cases = {
        {"OneByteShortAndLaterOnesUntested",
         {zipFile("short.bin", sized(3000)), zipFile("later.bin", "b")},
         [](const std::string& dest) {
             ASSERT_EQ(::truncate((dest + "/short.bin").c_str(), 2999), 0);
             // The second file is missing as well, yet the expected report names only the first:
             // verify stops there.
             support::removeTree(dest + "/later.bin");
         },
         "short.bin: incorrect size"},
        {"OneByteLonger",
         {zipFile("long.bin", "12345")},
         [](const std::string& dest) { support::writeFile(dest + "/long.bin", "123456"); },
         "long.bin: incorrect size"},
        {"FolderRemovedShowsWithoutSlash",
         {zipFolder("Data/"), zipFile("Data/x", "x")},
         [](const std::string& dest) { support::removeTree(dest + "/Data"); },
         "Data: not found"},
        // Type counts as well as size.
        {"FileReplacedByALinkToAFileOfItsSize",
         {zipFile("f", "abc"), zipFile("other", "xyz")},
         [](const std::string& dest) {
             // The new link leads to "xyz", three bytes like the "abc" it replaces, so a check
             // that followed the link and compared sizes would pass.
             support::removeTree(dest + "/f");
             ASSERT_EQ(::symlink("other", (dest + "/f").c_str()), 0);
         },
         "f: not a regular file"},
        {"FolderReplacedByAFile",
         {zipFolder("Data/")},
         [](const std::string& dest) {
             support::removeTree(dest + "/Data");
             support::writeFile(dest + "/Data", "");
         },
         "Data: not a folder"},
        {"LinkReplacedByAFile",
         {zipFile("a", "a"), zipLink("l", "a")},
         [](const std::string& dest) {
             // The file holds one byte, as long as the stored target "a", so its size alone would
             // not show the change.
             support::removeTree(dest + "/l");
             support::writeFile(dest + "/l", "a");
         },
         "l: not a symbolic link"},
        {"LinkWithAnotherTarget",
         {zipFile("a", "a"), zipFile("b", "b"), zipLink("l", "a")},
         [](const std::string& dest) {
             // The targets "a" and "b" have the same length, so the target's text itself must be
             // compared.
             support::removeTree(dest + "/l");
             ASSERT_EQ(::symlink("b", (dest + "/l").c_str()), 0);
         },
         "l: the link has another target"},
        {"LinkToALargerFilePassesWithoutSizeTest",
         {zipFile("big.bin", sized(10)), zipLink("l", "big.bin"), zipFile("z", "z")},
         [](const std::string& dest) { support::removeTree(dest + "/z"); },
         "z: not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        support::writeZip(dir / "p.zip", c.entries);
        const std::string dest = dir / "dest";
        UnzipStep step(dir / "p.zip", dest);
        unpack(step);
        RecordingListener listener;
        // Added after unpacking, so the "Writing files" reports are not in the list and the one
        // failure must be all of it.
        step.addListener(&listener);
        c.spoil(dest);

        EXPECT_FALSE(step.verify());
        EXPECT_EQ(listener.reports, (Reports{{"debug", "Verify failed on " + dest + "/" + c.failure}}));
    }
}

// A link entry is judged by itself: a link with the stored target. A helper that follows links as
// the system does also finds one that points at nothing missing; as root, where what a link points
// to is never looked at, it passes.
TEST(UnzipStep, ADanglingLinkIsMissingOnlyForAHelperThatFollowsLinks) {
    // The first run needs root. It repeats the whole test as nobody, requires that to pass and
    // then goes on itself, so both branches at the end are covered.
    if (!support::isRerun()) {
        ASSERT_EQ(::geteuid(), 0u) << "needs root";
        auto r = support::rerunCurrentTest(support::asNobody());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    support::TempDir dir;
    // The link is unpacked just as the zip stores it; only its target "nowhere" is missing.
    support::writeZip(dir / "p.zip", {zipFile("a.txt", "a"), zipLink("gone", "nowhere")});
    UnzipStep step(dir / "p.zip", dir / "dest");
    unpack(step);
    RecordingListener listener;
    step.addListener(&listener);
    if (::geteuid() == 0) {
        EXPECT_TRUE(step.verify());
        EXPECT_TRUE(listener.reports.empty());
    } else {
        EXPECT_FALSE(step.verify());
        EXPECT_EQ(listener.reports,
                  (Reports{{"debug", "Verify failed on " + dir / "dest" + "/gone: not found"}}));
    }
}

// As root verify walks as the changes do: a folder swapped for a link to a copy of what it held
// is not what was unpacked, even where the zip names no folder that verify would stop at first.
TEST(UnzipStep, AsRootVerifyNeverLooksThroughALink) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir; // below /tmp, which everyone can write
    // The zip names only the file, so there is no entry for Data whose type check would fail
    // first.
    support::writeZip(dir / "p.zip", {zipFile("Data/x", "x")});
    const std::string dest = dir / "dest";
    UnzipStep step(dir / "p.zip", dest);
    unpack(step);
    // The real folder moves away with its file and a link takes its place. Through the link x
    // still has the right type and size, so only a walk that does not follow links can report it
    // as not found.
    ASSERT_EQ(::rename((dest + "/Data").c_str(), (dir / "copy").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "copy").c_str(), (dest + "/Data").c_str()), 0);
    RecordingListener listener;
    step.addListener(&listener);
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.reports, (Reports{{"debug", "Verify failed on " + dest + "/Data/x: not found"}}));
}

TEST(UnzipStep, AZipWithoutRecordsFailsWithNoText) {
    // The flag printsError tells whether the constructor must write a message that names the zip
    // to the error output.
    struct Case {
        const char* name;
        std::function<void(const std::string& zip)> make;
        bool printsError;
    };
    // The first two are valid zips with nothing to list, so they are silent; the other three
    // cannot be read as zips. All five end with no entries and a verify that fails without a
    // report.
    const std::vector<Case> cases = {
        {"Empty", [](const std::string& zip) { support::writeZip(zip, {}); }, false},
        {"OnlyMacosx",
         [](const std::string& zip) {
             support::writeZip(zip, {zipFolder("__MACOSX/"), zipFile("__MACOSX/._a", "x")});
         },
         false},
        {"NotAZip", [](const std::string& zip) { support::writeFile(zip, "PK but not a zip at all\n"); },
         true},
        {"Truncated",
         [](const std::string& zip) {
             support::writeZip(zip, {zipFile("a", sized(100))});
             // A zip is found through the record at its end, which this cut removes while the
             // start of the first entry stays.
             ASSERT_EQ(::truncate(zip.c_str(), 60), 0);
         },
         true},
        {"Missing", [](const std::string&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        c.make(dir / "p.zip");
        // Only the constructor is captured, because the zip is read there. No listener can be
        // attached yet at that point, so the error output is the one place for its message.
        testing::internal::CaptureStderr();
        UnzipStep step(dir / "p.zip", dir / "dest");
        std::string printed = testing::internal::GetCapturedStderr();
        RecordingListener listener;
        step.addListener(&listener);

        EXPECT_TRUE(step.entries().empty());
        EXPECT_FALSE(step.verify());
        EXPECT_TRUE(listener.reports.empty());
        EXPECT_EQ(printed.find(dir / "p.zip") != std::string::npos, c.printsError) << printed;
    }
}

// The helper unpacks as root: a name that leaves the destination is marked refused, so that no owner
// or mode change reaches it, and verify fails on it: the unpack did not deliver what the zip holds.
TEST(UnzipStep, NamesThatLeaveTheDestinationAreRefusedNotWrittenAndFailVerify) {
    support::TempDir dir;
    const std::string dest = dir / "dest";
    support::makeDirs(dest);
    // This link is on the disk before the zip is unpacked and leads to the parent of the
    // destination, while "out" is a link that the zip itself brings.
    ASSERT_EQ(::symlink(dir.path().c_str(), (dest + "/ondisk").c_str()), 0);
    // The names climb with "..", start with a slash or pass through a link. "self" points to "."
    // and so stays inside, but a name below it is refused all the same. "out-later/" only begins
    // like the link "out" and must be accepted, so names have to be compared by whole components.
    support::writeZip(dir / "p.zip",
                      {zipFile("../up", "x"), zipFile("/" + dir / "absolute", "x"),
                       zipFile("sub/../../dotdot", "x"), zipLink("out", dir.path()),
                       zipFile("out/through-zip-link", "x"), zipFile("ondisk/through-disk-link", "x"),
                       zipFolder("out-later/"), zipFile("out-later/kept", "k"), zipLink("self", "."),
                       zipFile("self/x", "x"), zipFile("fine", "ok")});

    UnzipStep step(dir / "p.zip", dest);
    unpack(step);

    // The links themselves are not refused, not even the one that points outside; only names that
    // pass through them are.
    EXPECT_EQ(listing(step), (std::vector<Listed>{{dest + "/../up", 1, true},
                                                  {dest + "//" + dir / "absolute", 1, true},
                                                  {dest + "/sub/../../dotdot", 1, true},
                                                  {dest + "/out", int64_t(dir.path().size())},
                                                  {dest + "/out/through-zip-link", 1, true},
                                                  {dest + "/ondisk/through-disk-link", 1, true},
                                                  {dest + "/out-later/", 0},
                                                  {dest + "/out-later/kept", 1},
                                                  {dest + "/self", 1},
                                                  {dest + "/self/x", 1, true},
                                                  {dest + "/fine", 2}}));
    // Refused entries still count in the total, which is the length of the link's target plus 10.
    EXPECT_EQ(step.totalSize(), 1 + 1 + 1 + int64_t(dir.path().size()) + 1 + 1 + 1 + 1 + 1 + 2);
    // The first five names would land here, directly in the temporary folder, if their paths were
    // followed.
    for (const char* name : {"up", "absolute", "dotdot", "through-zip-link", "through-disk-link", "x"})
        EXPECT_FALSE(support::exists(dir / name)) << name;
    // The last entry of the zip: a refusal does not stop the entries after it from being unpacked.
    EXPECT_EQ(support::readFile(dest + "/fine"), "ok");
    RecordingListener listener;
    step.addListener(&listener);
    // Several entries are refused, but only the first in zip order is reported.
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.reports, (Reports{{"debug", "Verify failed on " + dest +
                                                       "/../up: refused, the name leaves the destination "
                                                       "or passes through a symbolic link"}}));
}

// A name flagged as UTF-8 that is not valid UTF-8 is written and listed with its stored bytes (names
// here are bytes), and verify checks it like any other; before, it was left out and the rest passed.
// Such a name still may not leave the destination.
TEST(UnzipStep, ANameThatIsNotValidUtf8IsWrittenAndVerifiedAsStored) {
    support::TempDir dir;
    // The bytes e9 and ff do not form valid UTF-8 here, although the zip flags the name as UTF-8.
    const std::string bad = "Maps/caf\xe9 \xff.map";
    support::writeFile(
        dir / "p.zip",
        ziptest::storedZip({{"fine", "ok"}, {bad, "data", false, true}, {"../\xfe", "x", false, true}}));
    const std::string dest = dir / "dest";
    UnzipStep step(dir / "p.zip", dest);
    unpack(step);
    RecordingListener listener;
    step.addListener(&listener);

    // The odd name is listed byte for byte and is not refused. Leaving the destination is what
    // counts, so only the name that begins with ".." is marked.
    EXPECT_EQ(listing(step), (std::vector<Listed>{
                                 {dest + "/fine", 2}, {dest + "/" + bad, 4}, {dest + "/../\xfe", 1, true}}));
    EXPECT_EQ(support::readFile(dest + "/" + bad), "data");
    EXPECT_FALSE(support::exists(dir / "\xfe"));
    // This failure comes from the name that leaves the destination, so it says nothing yet about
    // the odd name; the second zip below tests that one by itself.
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.reports[0].second, "Verify failed on " + dest +
                                              "/../\xfe: refused, the name leaves the destination or passes "
                                              "through a symbolic link");

    support::writeFile(dir / "q.zip", ziptest::storedZip({{"fine", "ok"}, {bad, "data", false, true}}));
    UnzipStep good(dir / "q.zip", dir / "good");
    unpack(good);
    EXPECT_TRUE(good.verify());
    // Cutting the file from 4 bytes to 3 shows that the good verdict before really looked at it.
    ASSERT_EQ(::truncate((dir / "good/" + bad).c_str(), 3), 0);
    EXPECT_FALSE(good.verify());
}

// The tool's status counts: where it failed, verify fails with what it said, even when every
// listed entry stands there.
TEST(UnzipStep, AToolThatFailsFailsVerifyWithWhatItSaid) {
    support::TempDir dir;
    const std::string dest = dir / "dest";
    support::writeZip(dir / "p.zip", {zipFolder("x/"), zipFile("y", "y")});
    UnzipStep step(dir / "p.zip", dest);
    RecordingListener listener;
    step.addListener(&listener);
    // This test cannot use unpack(), which takes the plain launcher, so it sets the executable
    // path itself before execute.
    setExecutablePath(support::installerExe());
    auto runner = CommandRunner::forLauncher(std::make_shared<FailingUnzip>());
    step.execute(*runner);
    // Drops the reports made while unpacking, so that the list below holds only what verify says.
    listener.reports.clear();

    EXPECT_FALSE(step.verify());
    // The launcher ran the real tool before it failed, so the entries can be in place; the report
    // still gives the failed command's error output, without its line end.
    EXPECT_EQ(listener.reports, (Reports{{"debug", "Unpacking " + dir / "p.zip" + " into " + dest +
                                                       " failed: it went wrong"}}));
}

// A refused entry fails even when a file of the right size stands behind the link.
TEST(UnzipStep, ARefusedEntryFailsVerifyWhateverTheLinkReaches) {
    support::TempDir dir;
    const std::string dest = dir / "dest";
    support::makeDirs(dest);
    support::makeDirs(dir / "elsewhere");
    support::writeFile(dir / "elsewhere/readme.txt", "older");
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dest + "/docs").c_str()), 0);
    // "newer" and the "older" already behind the link are both five bytes long, so comparing sizes
    // would accept the old file as the unpacked one.
    support::writeZip(dir / "p.zip", {zipFile("fine", "ok"), zipFile("docs/readme.txt", "newer")});
    UnzipStep step(dir / "p.zip", dest);
    unpack(step);
    RecordingListener listener;
    step.addListener(&listener);

    EXPECT_FALSE(step.verify());
    // An ASSERT, because the next check reads the first report and must not run on an empty list.
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].second, "Verify failed on " + dest +
                                              "/docs/readme.txt: refused, the name leaves the destination or "
                                              "passes through a symbolic link");
    // The file behind the link keeps its old text, so the tool did not write through the link.
    EXPECT_EQ(support::readFile(dir / "elsewhere/readme.txt"), "older");
    EXPECT_FALSE(step.needsEscalation()); // a refused path is not one the user must be able to write
}

// Sizes of 2 GiB and more stay whole, in the listing and in verify (both files sparse).
TEST(UnzipStep, AZip64EntryOfMoreThan2GiBListsAndVerifiesItsFullSize) {
    support::TempDir dir;
    // This is 2147484672, just above the largest signed 32-bit value of 2147483647, so a size kept
    // in 32 bits would come out wrong.
    const uint64_t size = (uint64_t(2) << 30) + 1024;
    const auto zip = ziptest::zip64OfZeros("big.bin", size);
    int fd = ::open((dir / "p.zip").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // Only the head and the tail are written. The gap between them reads as zero bytes, which is
    // exactly the entry's data, and takes no space where the file system supports sparse files.
    ASSERT_EQ(::pwrite(fd, zip.head.data(), zip.head.size(), 0), ssize_t(zip.head.size()));
    ASSERT_EQ(::pwrite(fd, zip.tail.data(), zip.tail.size(), off_t(zip.head.size() + size)),
              ssize_t(zip.tail.size()));
    ::close(fd);
    UnzipStep step(dir / "p.zip", dir / "dest");
    EXPECT_EQ(listing(step), (std::vector<Listed>{{dir / "dest/big.bin", int64_t(size)}}));
    EXPECT_EQ(step.totalSize(), int64_t(size));

    support::makeDirs(dir / "dest");
    support::writeFile(dir / "dest/big.bin", "");
    // The tool is not run here: the extracted file is made by setting its length, which is enough
    // because verify checks the type and the size.
    ASSERT_EQ(::truncate((dir / "dest/big.bin").c_str(), off_t(size)), 0);
    EXPECT_TRUE(step.verify());
    // One byte less must fail, which shows that the large sizes are compared exactly.
    ASSERT_EQ(::truncate((dir / "dest/big.bin").c_str(), off_t(size - 1)), 0);
    EXPECT_FALSE(step.verify());
}

TEST(UnzipStep, MonitorWatchesTheRecordsFiles) {
    struct Progress : ProgressCallback {
        std::vector<int32_t> units;
        void progressed(int32_t u) override { units.push_back(u); }
    };
    support::TempDir dir;
    support::writeZip(dir / "p.zip", {zipFile("a", sized(1000)), zipFile("b/c", sized(3000)),
                                      zipFile("__MACOSX/._a", sized(9000))});
    UnzipStep step(dir / "p.zip", dir / "dest");
    Progress progress;
    auto monitor = step.createMonitor(progress);
    // An ASSERT, since the lines below would otherwise use a null monitor.
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->weight(), 3);
    monitor->poll();
    // No file exists yet, and a progress of zero is not reported.
    EXPECT_TRUE(progress.units.empty());

    unpack(step);
    monitor->poll();
    // After a complete unpack a single poll gives a single report, equal to the weight, so
    // progress ends at the full amount.
    EXPECT_EQ(progress.units, std::vector<int32_t>{3});
}

// Run as nobody in folders that root made: writable means writable by the real user.
TEST(UnzipStep, NeedsEscalationWhereTheUserCannotWrite) {
    // The first run makes the folders and zips and then starts the test again as nobody with the
    // folder's path as its argument. The checks below depend on that user, as root could write
    // everywhere.
    if (!support::isRerun()) {
        support::TempDir dir;
        // Opens the temporary folder to other users, who could otherwise not reach anything below
        // it.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        support::makeDirs(dir / "locked", 0555);
        support::makeDirs(dir / "open/mixed/ro", 0777);
        // Setting the modes again makes them exact whatever the umask is. The read-only folder
        // comes last, inside two that everyone can write to.
        ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
        ASSERT_EQ(::chmod((dir / "open/mixed").c_str(), 0777), 0);
        ASSERT_EQ(::chmod((dir / "open/mixed/ro").c_str(), 0555), 0);
        support::writeZip(dir / "flat.zip", {zipFile("first", "1"), zipFile("second", "2")});
        // "a.txt" can be written and both files in "ro" cannot, so the first entry that needs more
        // rights is the second one in the zip.
        support::writeZip(dir / "mixed.zip",
                          {zipFile("a.txt", "a"), zipFile("ro/x", "x"), zipFile("ro/y", "y")});
        RERUN_TEST_AS(support::asNobody(), dir.path());
    }
    const std::string root = support::rerunArg();
    struct Case {
        const char* name;
        std::string zip, dest;
        bool escalate;
        Reports reports;
    };
    // A missing destination is judged by its nearest existing parent: "open" allows it, "locked"
    // does not. A destination that exists but cannot be written needs escalation without any
    // report. Otherwise the report names the first entry that cannot be written, so "ro/y" never
    // appears.
    const std::vector<Case> cases = {
        {"MissingBelowWritable", "flat.zip", root + "/open/new/dest", false, {}},
        {"DestinationNotWritable", "flat.zip", root + "/locked", true, {}},
        {"NearestExistingNotWritable",
         "flat.zip",
         root + "/locked/sub",
         true,
         {{"debug", root + "/locked/sub/first not writeable, must escalate."}}},
        {"FirstRecordInAReadOnlyFolder",
         "mixed.zip",
         root + "/open/mixed",
         true,
         {{"debug", root + "/open/mixed/ro/x not writeable, must escalate."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnzipStep step(root + "/" + c.zip, c.dest);
        RecordingListener listener;
        step.addListener(&listener);
        // Called before the reports are compared, since this call is what makes them. Nothing is
        // unpacked, so the cases can share the same folders.
        EXPECT_EQ(step.needsEscalation(), c.escalate);
        EXPECT_EQ(listener.reports, c.reports);
    }
}
