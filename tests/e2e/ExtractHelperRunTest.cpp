// A real helper process runs an extraction step on a payload archive; the test reads its status
// stream and looks at what landed in the game folder.

#include "HelperRun.h"
#include "LzmaFixture.h"
#include "MemoryStreams.h"
#include "RawZipFixture.h"
#include "TestMount.h"
#include "TestSupport.h"
#include "ZipFixture.h"
#include "engine/extract/ExtractArchiveStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarnhold;
using Events = std::vector<std::string>;
using support::lstatOf;
using testing::HasSubstr;

namespace {

// The entries of /tmp whose names begin with prefix: the temporary zips of one archive.
std::vector<std::string> temporaryZipsOf(const std::string& prefix) {
    std::vector<std::string> found;
    DIR* dir = ::opendir("/tmp");
    while (dirent* e = ::readdir(dir)) {
        // Comparing at position 0 only makes this a test for the beginning of the name.
        if (std::string(e->d_name).rfind(prefix, 0) == 0)
            found.push_back(std::string("/tmp/") + e->d_name);
    }
    ::closedir(dir);
    return found;
}

// The process id and a counter keep names apart between parallel test programs and between cases
// of one, so temporaryZipsOf finds only the zips of its own archive. A name looks like
// "e2e-4711-1-required.zip.7z".
std::string uniqueArchiveName() {
    static int counter = 0;
    return "e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-required.zip.7z";
}

// Serves the archive through a named pipe: first its header alone, to the step's construction in
// this process, then the whole file, slowly, to the helper, so that decoding outlasts several polls.
// Each serving ends only once its reader has closed the pipe: opened again while the first reader
// still held it, the pipe would hand the whole file to that reader and the helper would wait forever.
void serveSlowly(const std::string& pipe, const std::string& archive, int chunks) {
    auto serve = [&](const std::string& bytes, int pieces) {
        // Opening a named pipe for writing blocks until a reader opens it, so this line waits for
        // the step or the helper.
        int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        // Rounded up, so there are never more writes than pieces: 100 bytes in 16 pieces give
        // steps of 7, that is 14 full writes and a last one of 2 bytes.
        size_t step = (bytes.size() + pieces - 1) / pieces;
        for (size_t at = 0; at < bytes.size(); at += step) {
            // A failed write means the reader has gone, which is expected when the helper is ended
            // early. SIGPIPE must be ignored by then, or it would end the whole test.
            if (::write(fd, bytes.data() + at, std::min(step, bytes.size() - at)) < 0)
                break;
            // The pause sets the pace: 16 pieces take about a second, 400 about 24 seconds. The
            // header is served without one.
            if (pieces > 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        // No events are asked for, since POLLERR is reported in any case. The 30 seconds bound the
        // wait if a reader never closes.
        pollfd readerGone{fd, 0, 0}; // the write end reports POLLERR once no reader is left
        ::poll(&readerGone, 1, 30000);
        ::close(fd);
    };
    // The LZMA header has 13 bytes: one for the properties, four for the dictionary size and eight
    // for the uncompressed size.
    serve(archive.substr(0, 13), 1);
    serve(archive, chunks);
}

} // namespace

TEST(ExtractHelperRun, UnpacksGivesOwnerAndModeUnregistersBundlesAndCleansUp) {
    // Only root may give files to another user, which the owner checks below depend on.
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string payload = dir / "payload", game = dir / "Tarnhold II";
    support::makeDirs(payload + "/Game.app/Contents/MacOS");
    // This mode and the 0600 below differ from the 0777 asked for, so a skipped permission change
    // is noticed.
    support::writeFile(payload + "/Game.app/Contents/MacOS/game", lzmatest::sampleData(3 << 20), 0700);
    support::makeDirs(payload + "/Game.app/Contents/PlugIns/Plug.app/Contents");
    support::writeFile(payload + "/Game.app/Contents/PlugIns/Plug.app/Contents/Info.plist", "plist", 0600);
    // An empty folder whose name ends in .app: the log below expects it to be unregistered on the
    // strength of its name.
    support::makeDirs(payload + "/Maps/Editor.app");
    support::writeFile(payload + "/Maps/readme", "maps");
    // The target is relative, so once unpacked the link points to keep.txt in the game folder.
    ASSERT_EQ(::symlink("keep.txt", (payload + "/link").c_str()), 0);
    // The Game.app in here must not show up among the three arguments that regpurge records.
    support::makeDirs(payload + "/__MACOSX/Game.app");
    support::writeFile(payload + "/__MACOSX/Game.app/._game", "resource fork");
    const std::string name = uniqueArchiveName();
    lzmatest::makePayload(payload, dir / "archive");
    const std::string archive = support::readFile(dir / "archive");

    // A file of the game folder that the link points to: the mode change must not reach it.
    support::makeDirs(game);
    // Owner root and mode 0640 are both unlike what the step gives out, so a change made through
    // the link would show in either.
    support::writeFile(game + "/keep.txt", "kept", 0640);
    // Stands in for regpurge: records each argument it is given.
    const std::string log = dir / "regpurge.log";
    support::writeFile(dir / "regpurge", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n", 0755);

    const std::string pipe = dir / name;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // The server has to run before the step is made, because the step's construction reads the
    // header from the pipe and would block without a writer.
    std::thread server(serveSlowly, pipe, archive, 16);
    auto step = std::make_shared<ExtractArchiveStep>(pipe, game, "nobody", "777", dir / "regpurge");
    // Progress is counted in units of 512 uncompressed bytes, so 1 MiB is 2048 units. The same
    // number is expected as the maximum and as the final position.
    const int32_t weight = static_cast<int32_t>(step->uncompressedSize() / 512);
    auto result = runHelper({step});
    // Joined before the first ASSERT that follows, since returning with a running std::thread
    // would end the whole test program.
    server.join();
    ASSERT_EQ(result.status, 0) << result.err;
    const Events events = testsupport::messagesOf(result.out);

    // Polls are the "P" values before the step's own final one.
    Events others;
    std::vector<int32_t> polls;
    for (size_t i = 0; i < events.size(); ++i) {
        // The step's own final "P" is the one directly before "D Verifying...". A "P" with nothing
        // after it is kept among the others, so it breaks the exact comparison instead of passing
        // as a poll.
        if (events[i].rfind("P ", 0) == 0 && i + 1 < events.size() && events[i + 1] != "D Verifying...")
            polls.push_back(std::stoi(events[i].substr(2)));
        else
            others.push_back(events[i]);
    }
    // Everything but the polls comes in a fixed order and number and is compared exactly; how many
    // polls there are depends on timing.
    EXPECT_EQ(others, (Events{"M " + std::to_string(weight), "T Installing 1.8.4 Update",
                              "G Extracting files", "D Extracting files", "G Changing file permissions",
                              "D Changing file permissions", "G Cleaning Up", "D Cleaning Up",
                              "P " + std::to_string(weight), "D Verifying...", "$"}))
        << result.err;
    // The slow serving stretches the decoding to about a second, which leaves room for at least
    // two polls.
    EXPECT_GE(polls.size(), 2u);
    // Progress may stand still but never go back, and each poll lies above 0 and at most at the
    // weight.
    EXPECT_TRUE(std::is_sorted(polls.begin(), polls.end()));
    for (int32_t p : polls) {
        EXPECT_GT(p, 0);
        EXPECT_LE(p, weight);
    }
    // The inner unpacking step has no listeners: its text reaches only the error output.
    EXPECT_THAT(result.err, HasSubstr("Writing files"));

    // Folders are listed as well as files, since they too must get the owner and mode.
    const std::vector<std::string> entries = {"Game.app",
                                              "Game.app/Contents",
                                              "Game.app/Contents/MacOS",
                                              "Game.app/Contents/MacOS/game",
                                              "Game.app/Contents/PlugIns",
                                              "Game.app/Contents/PlugIns/Plug.app",
                                              "Game.app/Contents/PlugIns/Plug.app/Contents",
                                              "Game.app/Contents/PlugIns/Plug.app/Contents/Info.plist",
                                              "Maps",
                                              "Maps/Editor.app",
                                              "Maps/readme",
                                              "link"};
    for (const auto& entry : entries) {
        // lstat looks at the link itself, so its own owner is checked and not that of keep.txt.
        struct stat st = lstatOf(game + "/" + entry);
        EXPECT_EQ(st.st_uid, support::nobodyUid()) << entry;
        // A link has no mode of its own to change on Linux, so only its owner is compared.
        if (!S_ISLNK(st.st_mode)) {
            EXPECT_EQ(st.st_mode & 07777, 0777u) << entry;
        }
    }
    EXPECT_EQ(support::readFile(game + "/Game.app/Contents/MacOS/game"), lzmatest::sampleData(3 << 20));
    EXPECT_TRUE(S_ISLNK(lstatOf(game + "/link").st_mode));
    // Had the change followed the link, this file would now belong to nobody with mode 0777.
    struct stat kept = lstatOf(game + "/keep.txt");
    EXPECT_EQ(kept.st_mode & 07777, 0640u);
    EXPECT_EQ(kept.st_uid, 0u);

    // Each bundle is passed once with a trailing slash, the outer one before the one nested in it.
    EXPECT_EQ(support::readFile(log), game + "/Game.app/\n" + game +
                                          "/Game.app/Contents/PlugIns/Plug.app/\n" + game +
                                          "/Maps/Editor.app/\n");
    EXPECT_TRUE(temporaryZipsOf(name).empty());
}

TEST(ExtractHelperRun, BrokenCompressedDataEndsTheHelperWith255BeforeAnythingIsUnpacked) {
    support::TempDir dir;
    support::makeDirs(dir / "payload/Game.app");
    support::writeFile(dir / "payload/Game.app/data", lzmatest::sampleData(400000));
    lzmatest::makePayload(dir / "payload", dir / "good");
    const std::string good = support::readFile(dir / "good");
    std::string corrupt = good;
    // Byte 13 is the first after the header. An LZMA stream must begin with 0 there, so the
    // decoder refuses it at once, whereas the truncated row fails only midway.
    corrupt[13] = 1;
    // Both rows keep the header whole, so the step can still be constructed here and the failure
    // happens in the helper.
    const std::pair<const char*, std::string> cases[] = {{"truncated", good.substr(0, good.size() / 2)},
                                                         {"corrupted", corrupt}};
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        const std::string name = uniqueArchiveName();
        support::writeFile(dir / name, bytes);
        const std::string game = dir / (std::string("game-") + label);
        support::makeDirs(game);
        auto result = runHelper(
            {std::make_shared<ExtractArchiveStep>(dir / name, game, "nobody", "777", std::nullopt)});
        // A decoding error ends the whole helper, unlike a failed step, which reports "F" and lets
        // the run finish with "$".
        EXPECT_EQ(result.status, 255);
        EXPECT_THAT(result.err, HasSubstr("IoError: Error in data stream"));
        const Events events = testsupport::messagesOf(result.out);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "<end>"); // no "$"
        // Nothing after the decoding may have begun, so the text of the permission phase must be
        // absent.
        EXPECT_THAT(events, testing::Not(testing::Contains("D Changing file permissions")));
        EXPECT_EQ(support::readFile(dir / "good").size(), good.size());
        EXPECT_FALSE(support::exists(game + "/Game.app"));
        // The half-decoded temporary zip is removed, not left in /tmp.
        auto zips = temporaryZipsOf(name);
        EXPECT_TRUE(zips.empty());
        // Removes leftovers after a failed expectation, so they do not pile up in /tmp.
        for (const auto& z : zips)
            ::unlink(z.c_str());
    }
}

TEST(ExtractHelperRun, AFullTemporaryFolderEndsTheHelperWith255) {
    // The rerun has its own mounts, so the small file system over /tmp is not seen by other
    // processes.
    RERUN_TEST_AS(support::inMountNamespace(), "");
    // The archive lives outside /tmp, which a tiny file system covers from here on.
    char fixture[] = "/var/tmp/extract-full-XXXXXX";
    // mkdtemp writes the final name into the array itself, so it cannot be a string literal.
    ASSERT_NE(::mkdtemp(fixture), nullptr);
    const std::string dir = fixture;
    support::makeDirs(dir + "/payload");
    // Random bytes: the zip stays as large as they are.
    support::writeFile(dir + "/payload/big", support::randomBytes(1 << 20, 7));
    lzmatest::makePayload(dir + "/payload", dir + "/required.zip.7z");
    support::makeDirs(dir + "/game");
    {
        // 256 KiB against a zip of over 1 MiB: decoding runs out of room. The inner block unmounts
        // /tmp again before the clean-up.
        support::TestMount tiny("/tmp", "tmpfs", "size=256k");
        ASSERT_TRUE(tiny.mounted());
        auto result = runHelper({std::make_shared<ExtractArchiveStep>(dir + "/required.zip.7z", dir + "/game",
                                                                      "nobody", "777", std::nullopt)});
        EXPECT_EQ(result.status, 255);
        EXPECT_THAT(result.err, HasSubstr("No space left on device"));
        EXPECT_EQ(testsupport::messagesOf(result.out).back(), "<end>");
        // The data never became a complete zip, so nothing may have been unpacked.
        EXPECT_FALSE(support::exists(dir + "/game/big"));
    }
    // The folder came from mkdtemp and has no owner object, so it is removed by hand.
    support::removeTree(dir);
}

// Each row's payload is damaged or hostile, or merely unusual. A row ends as it says: installed with
// exactly the zip's bytes in place, a failed step ("F" before "$"), or a failed helper (255, no "$");
// never "$" alone with wrong or missing data.
TEST(ExtractHelperRun, DamagedAndHostilePayloadsNeverEndInSuccessWithWrongData) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    RERUN_TEST_AS(support::inMountNamespace(), "");
    enum class Outcome { Installed, StepFailed, HelperFailed };
    struct Row {
        const char* name;
        // The archive's bytes; it may prepare the game folder (dir/game) too.
        std::function<std::string(const std::string& dir)> archive;
        // Decides which end of the event stream is expected; the loop at the end turns it into
        // checks.
        Outcome outcome;
        std::vector<std::string> errorTexts; // the helper's; "GAME" stands for the game folder
        // Runs after the helper has ended, so it sees the final state of the scratch folder.
        std::function<void(const std::string& dir)> check;
        bool tinyGameVolume = false; // the game folder on a 2 MiB file system
    };
    const std::string data = lzmatest::sampleData(300000, 5);
    // 2147483649, two above the largest signed 32-bit number, so a size kept in such a type would
    // come out wrong.
    const uint64_t bigSize = (uint64_t(2) << 30) + 1;
    // The zip goes through a file in the row's scratch folder, which must exist by then; p.zip
    // stays there beside the game folder.
    auto zipOf = [](const std::vector<support::ZipEntry>& entries, const std::string& dir) {
        support::writeZip(dir + "/p.zip", entries);
        return support::readFile(dir + "/p.zip");
    };
    auto lzmaOf = [](const std::string& zip) { return lzmatest::encode(zip); };
    // The usual two entries.
    auto payloadOf = [&](const std::string& dir) {
        return lzmaOf(zipOf(
            {support::zipFile("Maps/data.bin", data), support::zipFile("readme.txt", "Tarnhold II\n")}, dir));
    };
    // The archive with its stored size changed by delta.
    auto withStoredSize = [](std::string archive, int delta) {
        // The size is stored in eight bytes from offset 5, lowest byte first. A delta of -1 wraps
        // around in the unsigned sum and still gives one less: 300 becomes 299.
        uint64_t size = 0;
        for (int i = 0; i < 8; ++i)
            size |= uint64_t(static_cast<uint8_t>(archive[5 + i])) << (8 * i);
        // Only bytes 5 to 12 of the new header are used, so the first two arguments do not matter
        // and the archive keeps its own properties and dictionary size.
        return archive.replace(5, 8, lzmatest::header(0, 0, size + delta).substr(5));
    };
    auto installedAsZipped = [data](const std::string& dir) {
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print 300000 bytes on a mismatch.
        EXPECT_TRUE(support::readFile(dir + "/game/Maps/data.bin") == data);
        EXPECT_EQ(support::readFile(dir + "/game/readme.txt"), "Tarnhold II\n");
    };
    auto wideContext = [&, zipOf](uint32_t lc, uint32_t lp, uint32_t pb) {
        // Captures by value: lc, lp and pb are gone once wideContext has returned, while the row
        // calls this function later.
        return [=](const std::string& dir) {
            return lzmatest::encodeWithSdk(zipOf({support::zipFile("Maps/data.bin", data),
                                                  support::zipFile("readme.txt", "Tarnhold II\n")},
                                                 dir),
                                           {.lc = lc, .lp = lp, .pb = pb});
        };
    };
    const std::vector<Row> rows = {
        {"FullVolume",
         [&](const std::string& dir) {
             // Six million random bytes do not shrink, so the decoded zip holds a blob far larger
             // than the 2 MiB game volume; small.txt alone would fit.
             const std::string blob = support::randomBytes(6'000'000, 9);
             return lzmaOf(
                 zipOf({support::zipFile("small.txt", "fits"), support::zipFile("blob1.bin", blob)}, dir));
         },
         Outcome::StepFailed,
         {"Verify failed on GAME/blob1.bin: not found"},
         [](const std::string& dir) { EXPECT_FALSE(support::exists(dir + "/game/blob1.bin")); },
         true},
        {"StoredEntryWithAChangedByte",
         [&](const std::string&) {
             // Stored entries hold their data unchanged, so it can be found in the zip by a plain
             // search.
             std::string zip = ziptest::storedZip({{"readme.txt", "Tarnhold II\n"}, {"Maps/data.bin", data}});
             // One bit is flipped inside the data. The zip's structure and sizes stay right, and
             // only the checksum can tell.
             zip[zip.find(data) + 1000] ^= 0x01;
             return lzmaOf(zip);
         },
         Outcome::StepFailed,
         {"Verify failed on GAME/Maps/data.bin: not found"},
         [](const std::string& dir) { EXPECT_FALSE(support::exists(dir + "/game/Maps/data.bin")); }},
        {"DamagedDeflateStream",
         [&](const std::string& dir) {
             // The large entry comes second, so the middle of the zip falls into its compressed
             // data and not into the short read-me.
             std::string zip = zipOf(
                 {support::zipFile("readme.txt", "Tarnhold II\n"), support::zipFile("Maps/data.bin", data)},
                 dir);
             zip[zip.size() / 2] ^= 0x10;
             return lzmaOf(zip);
         },
         Outcome::StepFailed,
         {"Verify failed on GAME/Maps/data.bin: not found"},
         [](const std::string& dir) { EXPECT_FALSE(support::exists(dir + "/game/Maps/data.bin")); }},
        {"EntryUnderALinkedFolder",
         [&](const std::string& dir) {
             // The folder behind the link holds a file of the same name and size: it must neither
             // count as unpacked nor get the owner and mode.
             support::makeDirs(dir + "/elsewhere");
             // "older" and "newer" both have five bytes, so a check by size alone would take this
             // file for the unpacked one.
             support::writeFile(dir + "/elsewhere/readme.txt", "older", 0640);
             // The archive function runs before the loop makes the game folder, so a row that puts
             // something into it makes it first.
             support::makeDirs(dir + "/game");
             EXPECT_EQ(::symlink((dir + "/elsewhere").c_str(), (dir + "/game/docs").c_str()), 0);
             return lzmaOf(zipOf(
                 {support::zipFile("fine.txt", "ok"), support::zipFile("docs/readme.txt", "newer")}, dir));
         },
         Outcome::StepFailed,
         {"Verify failed on GAME/docs/readme.txt: refused"},
         [](const std::string& dir) {
             // Contents, owner and mode are all checked, because either the unpacking or the later
             // permission change could have gone through the link.
             EXPECT_EQ(support::readFile(dir + "/elsewhere/readme.txt"), "older");
             struct stat st = lstatOf(dir + "/elsewhere/readme.txt");
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
         }},
        {"NameWithDotDot",
         [&](const std::string& dir) {
             // Followed literally, the name would land beside the game folder, which is where the
             // check looks.
             return lzmaOf(
                 zipOf({support::zipFile("fine.txt", "ok"), support::zipFile("../escaped", "x")}, dir));
         },
         Outcome::StepFailed,
         {"Verify failed on GAME/../escaped: refused"},
         [](const std::string& dir) { EXPECT_FALSE(support::exists(dir + "/escaped")); }},
        {"Zip64EntryOf2GiBPlus1",
         [&](const std::string&) {
             // The zeros are given as a count between head and tail, so the test never holds 2 GiB
             // in memory.
             const auto zip = ziptest::zip64OfZeros("big.bin", bigSize);
             return lzmatest::encodeWithZeros(zip.head, zip.size, zip.tail);
         },
         Outcome::Installed,
         {},
         [&](const std::string& dir) {
             struct stat st = lstatOf(dir + "/game/big.bin");
             EXPECT_EQ(uint64_t(st.st_size), bigSize);
             // st_blocks counts units of 512 bytes: the file has its full length but takes up less
             // than 1 MiB on disk.
             EXPECT_LT(st.st_blocks * 512, 1 << 20); // written as holes
             EXPECT_EQ(st.st_uid, support::nobodyUid());
         }},
        {"Lc8Lp4Pb4", wideContext(8, 4, 4), Outcome::Installed, {}, installedAsZipped},
        {"Lc4Lp3Pb0", wideContext(4, 3, 0), Outcome::Installed, {}, installedAsZipped},
        {"Lc5Lp0Pb2", wideContext(5, 0, 2), Outcome::Installed, {}, installedAsZipped},
        // What stands in the game folder where the payload puts an entry.
        {"NonEmptyFolderInTheWayOfAFile",
         [&](const std::string& dir) {
             support::makeDirs(dir + "/game/readme.txt");
             // The file inside makes the folder non-empty, and removing it would lose the user's
             // data. An empty folder may be replaced, as a later row shows.
             support::writeFile(dir + "/game/readme.txt/mine", "the user's");
             return payloadOf(dir);
         },
         Outcome::StepFailed,
         {"ditto: readme.txt: cannot replace the existing folder: it is not empty"},
         [](const std::string& dir) {
             EXPECT_EQ(support::readFile(dir + "/game/readme.txt/mine"), "the user's");
             // Not what the payload put there: it keeps its owner and mode.
             struct stat st = lstatOf(dir + "/game/readme.txt");
             // The permission change covers what was unpacked, so this folder must not get 0777 or
             // the new owner.
             EXPECT_EQ(st.st_mode & 07777, 0755u);
             EXPECT_EQ(st.st_uid, 0u);
         }},
        {"NonEmptyFolderInTheWayOfALink",
         [&](const std::string& dir) {
             // The same rule for a link: a folder with contents is not replaced by one either.
             support::makeDirs(dir + "/game/current");
             support::writeFile(dir + "/game/current/mine", "the user's");
             return lzmaOf(zipOf(
                 {support::zipFile("readme.txt", "Tarnhold II\n"), support::zipLink("current", "readme.txt")},
                 dir));
         },
         Outcome::StepFailed,
         {"ditto: current: cannot replace the existing folder: it is not empty"},
         [](const std::string& dir) {
             EXPECT_EQ(support::readFile(dir + "/game/current/mine"), "the user's");
         }},
        {"EmptyFolderAndFileInTheWay",
         [&](const std::string& dir) {
             // An empty folder stands where a file belongs, and an older file where the new one
             // belongs; both have to give way.
             support::makeDirs(dir + "/game/readme.txt");
             support::makeDirs(dir + "/game/Maps");
             support::writeFile(dir + "/game/Maps/data.bin", "an older map");
             return payloadOf(dir);
         },
         Outcome::Installed,
         {},
         installedAsZipped},
        // The user's own hard-link backup of an old file: the name in the way gets the new file,
        // the backup keeps the old one.
        {"FileWithASecondHardLinkInTheWay",
         [&](const std::string& dir) {
             support::makeDirs(dir + "/game");
             support::makeDirs(dir + "/backup");
             support::writeFile(dir + "/game/readme.txt", "Tarnhold I\n");
             // Both names now share one file, so writing into it in place would change the backup
             // too.
             EXPECT_EQ(::link((dir + "/game/readme.txt").c_str(), (dir + "/backup/readme.txt").c_str()), 0);
             return payloadOf(dir);
         },
         Outcome::Installed,
         {},
         [&](const std::string& dir) {
             installedAsZipped(dir);
             EXPECT_EQ(support::readFile(dir + "/backup/readme.txt"), "Tarnhold I\n");
             const struct stat backup = lstatOf(dir + "/backup/readme.txt");
             EXPECT_EQ(backup.st_uid, 0u);
             EXPECT_EQ(backup.st_mode & 07777, 0644u);
             // The count fell from 2 to 1: the name in the game folder was detached and a new file
             // put in its place.
             EXPECT_EQ(backup.st_nlink, 1u);
         }},
        {"NameNotValidUtf8",
         [&](const std::string&) {
             // The bytes E9 FF are not valid UTF-8. The name must arrive byte for byte, neither
             // refused nor converted.
             return lzmaOf(ziptest::storedZip(
                 {{"readme.txt", "Tarnhold II\n"}, {"Maps/caf\xe9\xff.bin", data, false, true}}));
         },
         Outcome::Installed,
         {},
         [&](const std::string& dir) {
             // ASSERT, since the lines after it read the file and need it to be there.
             ASSERT_TRUE(support::exists(dir + "/game/Maps/caf\xe9\xff.bin"));
             EXPECT_TRUE(support::readFile(dir + "/game/Maps/caf\xe9\xff.bin") == data);
             EXPECT_EQ(lstatOf(dir + "/game/Maps/caf\xe9\xff.bin").st_uid, support::nobodyUid());
         }},
        // An older file of the same size that cannot be replaced: the size alone would pass it.
        {"OldFileOfTheSameSizeUnderAReadOnlyBindMount",
         [&](const std::string& dir) {
             support::makeDirs(dir + "/game");
             const std::string old = dir + "/game/readme.txt";
             // Twelve bytes, just like "Tarnhold II\n", so only the contents tell the old file
             // from the new one.
             support::writeFile(old, "Tarnhold I!\n");
             // Bound onto itself, the file becomes a mount point, which cannot be removed or
             // renamed over. Making it read-only takes the second call, as the first does not
             // apply that flag.
             EXPECT_EQ(::mount(old.c_str(), old.c_str(), nullptr, MS_BIND, nullptr), 0);
             EXPECT_EQ(::mount(nullptr, old.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
             return payloadOf(dir);
         },
         Outcome::StepFailed,
         {"ditto: readme.txt: cannot replace the existing entry"},
         [](const std::string& dir) {
             // The old text is read first, then the mount is detached, since the scratch folder
             // could not be removed with it in place.
             EXPECT_EQ(support::readFile(dir + "/game/readme.txt"), "Tarnhold I!\n");
             ::umount2((dir + "/game/readme.txt").c_str(), MNT_DETACH);
         }},
        // At a known size the stream must end there.
        {"KnownSizeOneByteShortOfTheData",
         [&](const std::string& dir) { return withStoredSize(payloadOf(dir), -1); },
         Outcome::HelperFailed,
         {"IoError: Error in data stream"},
         [](const std::string& dir) { EXPECT_FALSE(support::exists(dir + "/game/readme.txt")); }},
        {"KnownSizeLongerThanTheData",
         [&](const std::string& dir) { return withStoredSize(payloadOf(dir), +1); },
         Outcome::HelperFailed,
         {"IoError: Error in data stream"},
         [](const std::string& dir) { EXPECT_FALSE(support::exists(dir + "/game/readme.txt")); }},
        {"DictionaryOf1GiB",
         [&](const std::string& dir) {
             std::string archive = lzmaOf(zipOf({support::zipFile("readme.txt", "Tarnhold II\n")}, dir));
             // Bytes 1 to 4 hold the dictionary size, lowest first: 00 00 00 40 is 0x40000000, or
             // 1073741824. The length 4 is given because the text begins with zeros.
             archive.replace(1, 4, std::string("\0\0\0\x40", 4));
             return archive;
         },
         Outcome::HelperFailed,
         {"Not enough memory for the dictionary: it needs 1073741824 bytes (1024 MiB)"},
         [](const std::string& dir) { EXPECT_FALSE(support::exists(dir + "/game/readme.txt")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row, so nothing one row leaves behind can satisfy the next.
        support::TempDir dir;
        const std::string name = uniqueArchiveName();
        // The row's function runs here, before the game folder is made, and may already have
        // created it with contents.
        support::writeFile(dir / name, row.archive(dir.path()));
        support::makeDirs(dir / "game");
        // Declared after dir and therefore destroyed before it: the volume is unmounted before the
        // folder is removed.
        std::unique_ptr<support::TestMount> tiny;
        if (row.tinyGameVolume) {
            tiny = std::make_unique<support::TestMount>(dir / "game", "tmpfs", "size=2m");
            ASSERT_TRUE(tiny->mounted());
        }

        auto result = runHelper(
            {std::make_shared<ExtractArchiveStep>(dir / name, dir / "game", "nobody", "777", std::nullopt)});

        const Events events = testsupport::messagesOf(result.out);
        ASSERT_FALSE(events.empty());
        switch (row.outcome) {
        case Outcome::Installed:
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(events.back(), "$") << result.err;
            // "$" also follows a failed step, so success needs both the "$" and the absence of
            // "F".
            EXPECT_THAT(events, testing::Not(testing::Contains("F"))) << result.err;
            break;
        case Outcome::StepFailed:
            ASSERT_GE(events.size(), 2u);
            // "F" has to stand directly before "$": the step failed, yet the helper came to its
            // regular end.
            EXPECT_EQ(events[events.size() - 2], "F") << result.err;
            EXPECT_EQ(events.back(), "$");
            break;
        case Outcome::HelperFailed:
            EXPECT_EQ(result.status, 255);
            EXPECT_EQ(events.back(), "<end>");
            break;
        }
        // A copy, because the placeholder is replaced in it while the rows are const.
        for (std::string text : row.errorTexts) {
            if (auto at = text.find("GAME"); at != std::string::npos)
                text.replace(at, 4, dir / "game");
            // The helper's error output must contain each text, with other output allowed around
            // it.
            EXPECT_THAT(result.err, HasSubstr(text));
        }
        row.check(dir.path());
        // Holds for every outcome, including the helper that stops midway.
        EXPECT_TRUE(temporaryZipsOf(name).empty());
    }
}

// The helper of a user who may write the game folder runs as that user and follows the user's own
// link there as the system does: the payload's folder of that name is written into the folder it
// points to, and the link stays.
TEST(ExtractHelperRun, AsTheUserALinkedFolderInTheGameFolderIsWrittenThrough) {
    // Running as nobody matters here: in EntryUnderALinkedFolder the root helper refuses an entry
    // below such a link.
    RERUN_TEST_AS(support::asNobody(), "");
    ASSERT_NE(::geteuid(), 0u);
    support::TempDir dir;
    const std::string game = dir / "game", mine = dir / "MyPlugins";
    support::makeDirs(game);
    support::makeDirs(mine);
    // A file the payload does not contain; it must still be there at the end.
    support::writeFile(mine + "/own.plugin", "the user's");
    ASSERT_EQ(::symlink(mine.c_str(), (game + "/plugins").c_str()), 0);
    // The payload has an entry for the folder itself too, and that entry must not replace the link
    // of the same name.
    support::writeZip(dir / "p.zip",
                      {support::zipFolder("plugins/"), support::zipFile("plugins/std.plugin", "standard"),
                       support::zipFile("readme.txt", "Tarnhold II\n")});
    const std::string name = uniqueArchiveName();
    support::writeFile(dir / name, lzmatest::encode(support::readFile(dir / "p.zip")));

    auto result =
        runHelper({std::make_shared<ExtractArchiveStep>(dir / name, game, "nobody", "777", std::nullopt)});

    const Events events = testsupport::messagesOf(result.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "$") << result.err;
    EXPECT_THAT(events, testing::Not(testing::Contains("F"))) << result.err;
    EXPECT_TRUE(S_ISLNK(lstatOf(game + "/plugins").st_mode));
    // The new file has arrived in the folder behind the link, next to the user's own.
    EXPECT_EQ(support::readFile(mine + "/std.plugin"), "standard");
    EXPECT_EQ(support::readFile(mine + "/own.plugin"), "the user's");
    EXPECT_EQ(support::readFile(game + "/readme.txt"), "Tarnhold II\n");
    EXPECT_TRUE(temporaryZipsOf(name).empty());
}

// Ended by SIGTERM, SIGINT or SIGHUP while it decodes, the helper removes its temporary zip first
// and still ends as the signal ends a process.
TEST(ExtractHelperRun, ASignalDuringTheDecodeLeavesNoTemporaryZip) {
    support::TempDir dir;
    support::makeDirs(dir / "payload");
    // Random bytes do not compress, so the archive stays at about 1 MiB and each of the 400 pieces
    // is some 2.6 KB.
    support::writeFile(dir / "payload/big", support::randomBytes(1 << 20, 3));
    lzmatest::makePayload(dir / "payload", dir / "archive");
    const std::string archive = support::readFile(dir / "archive");
    struct sigaction ignore {
    }, previous{};
    // The default action of SIGPIPE would end the test program. Ignored, it lets the write in
    // serveSlowly fail and its loop stop.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous); // the server's writes fail once the helper has gone
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string name = uniqueArchiveName();
        const std::string pipe = dir / name, pidFile = dir / (name + ".pid");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
        // At 60 ms a piece the whole archive takes about 24 seconds, so the signal arrives long
        // before the decoding could finish.
        std::thread server(serveSlowly, pipe, archive, 400);
        // Construction takes the header from the pipe, so the server thread has to be running
        // already.
        auto step = std::make_shared<ExtractArchiveStep>(pipe, dir / "game", "nobody", "777", std::nullopt);
        support::ProcessResult result;
        // support::run returns only when the helper has ended, so it gets its own thread while
        // this one waits and sends the signal.
        std::thread helper([&] {
            // The shell writes its own pid and then execs the helper, which keeps that pid. The
            // program becomes $0 and the pid file $1.
            result = support::run(
                {"/bin/sh", "-c", "echo $$ > \"$1\"; exec \"$0\" -helper", support::installerExe(), pidFile},
                StepListCodec::encode({step}));
        });
        // Under way: the temporary zip exists, and the decoder waits for the archive's data.
        bool decoding = false;
        // Waits at most 1000 times 10 ms, about 10 seconds, for the temporary zip to appear.
        for (int i = 0; i < 1000 && !decoding; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            decoding = temporaryZipsOf(name).size() == 1;
        }
        // EXPECT, so that a failure here still goes on to end the helper and join both threads.
        EXPECT_TRUE(decoding);
        // The file was written before the exec, so it is complete once the helper's temporary zip
        // has been seen.
        const pid_t pid = std::stoi(support::readFile(pidFile));
        ASSERT_EQ(::kill(pid, signal), 0);
        // result is written by this thread and may be read only after the join. The server
        // follows, as it ends once the helper has closed the pipe.
        helper.join();
        server.join();
        // A process ended by a signal counts as 128 plus its number: SIGTERM, 15, gives 143. A
        // helper that caught the signal and simply exited would not match.
        EXPECT_EQ(result.status, 128 + signal) << result.err;
        EXPECT_EQ(testsupport::messagesOf(result.out).back(), "<end>");
        auto left = temporaryZipsOf(name);
        EXPECT_TRUE(left.empty());
        // Clears what a failed run left, so it does not stay in /tmp.
        for (const auto& z : left)
            ::unlink(z.c_str());
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
}
