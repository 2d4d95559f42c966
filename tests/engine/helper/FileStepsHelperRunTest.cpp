// A real helper process runs a list of file steps on real folders; the test reads its status stream.

#include "HandWrittenList.h"
#include "MemoryStreams.h"
#include "TestSupport.h"
#include "engine/helper/StepListCodec.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"
#include "engine/steps/StepRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;
using Events = std::vector<std::string>;

namespace {

// Decodes with the C library's converter, which refuses every ill-formed sequence.
bool isStrictUtf8(const std::string& text) {
    iconv_t cd = ::iconv_open("UTF-32LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no UTF-8 converter");
    std::string in = text;
    std::string out(4 * in.size() + 4, '\0');
    char *from = in.data(), *to = out.data();
    size_t fromLeft = in.size(), toLeft = out.size();
    size_t r = ::iconv(cd, &from, &fromLeft, &to, &toLeft);
    ::iconv_close(cd);
    return r != static_cast<size_t>(-1) && fromLeft == 0;
}

} // namespace

TEST(FileStepsHelperRun, RealHelperRunsFileStepsAndReportsEachOnItsStream) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string disc = dir / "disc", game = dir / "Tarnhold II";
    support::makeDirs(disc);
    support::writeFile(disc + "/interna1.ion", std::string(1500, 'i'));
    support::writeFile(disc + "/smallins.tal", "");
    support::writeFile(disc + "/readme", std::string(3000, 'r'));
    ASSERT_EQ(::mkfifo((disc + "/pipe").c_str(), 0644), 0);
    support::makeDirs(dir / "old/sub");
    support::writeFile(dir / "old/sub/f", "x");

    auto tags = std::make_shared<CopyFilesStep>(
        std::vector<std::string>{disc + "/interna1.ion", disc + "/smallins.tal"}, game + "/Tags");
    tags->withTargetNames({"international small install", "small install"});
    StepList list = {
        std::make_shared<CreateDirectoryStep>(game),
        tags,
        std::make_shared<SetOwnerAndModeStep>(game, "nobody", "777"),
        std::make_shared<DeleteFilesStep>(std::vector<std::string>{dir / "old"}),
        // A source that is no regular file: refused at once, nothing made at its target.
        std::make_shared<CopyFilesStep>(std::vector<std::string>{disc + "/readme", disc + "/pipe"},
                                        game + "/Docs"),
        std::make_shared<CreateDirectoryStep>(game + "/never made"),
    };
    testsupport::MemoryOutputStream listBytes;
    StepListCodec::write(list, listBytes);

    auto result = support::run({support::installerExe(), "-helper"}, listBytes.bytes);
    ASSERT_EQ(result.status, 0) << result.err;
    const Events events = testsupport::messagesOf(result.out);

    // A step's own progress is the "P" just before its "Verifying..."; every other "P" is a poll.
    Events steps;
    std::vector<std::pair<size_t, int32_t>> polls; // index in steps, value
    for (size_t i = 0; i < events.size(); ++i) {
        bool isProgress = events[i].rfind("P ", 0) == 0;
        if (isProgress && (i + 1 == events.size() || events[i + 1] != "D Verifying..."))
            polls.emplace_back(steps.size(), std::stoi(events[i].substr(2)));
        else
            steps.push_back(events[i]);
    }
    const Events expected = {
        "M 7",
        "G Creating directory: " + game,
        "D Creating directory: " + game,
        "P 1",
        "D Verifying...",
        "T Installing Tarnhold II from CD",
        "G Creating directory: " + game + "/Tags",
        "D Creating directory: " + game + "/Tags",
        "G Copying file: international small install",
        "D Copying file: international small install",
        "G Copying file: small install",
        "D Copying file: small install",
        "P 2",
        "D Verifying...",
        "P 3",
        "D Verifying...",
        "P 4",
        "D Verifying...",
        "T Installing Tarnhold II from CD",
        "G Creating directory: " + game + "/Docs",
        "D Creating directory: " + game + "/Docs",
        "G Copying file: readme",
        "D Copying file: readme",
        "G Copying file: pipe",
        "D Copying file: pipe",
        "G " + disc + "/pipe: not a regular file, not copied",
        "P 6",
        "D Verifying...",
        "F",
        "$",
    };
    EXPECT_EQ(steps, expected);

    // Polls only ever count on, and never past the weights of the steps done.
    int32_t previous = 0;
    for (const auto& poll : polls) {
        EXPECT_GE(poll.second, previous);
        previous = poll.second;
    }
    EXPECT_LE(previous, 6);

    EXPECT_EQ(support::readFile(game + "/Tags/international small install"), std::string(1500, 'i'));
    EXPECT_EQ(support::readFile(game + "/Docs/readme"), std::string(3000, 'r'));
    EXPECT_FALSE(support::exists(game + "/Docs/pipe"));
    struct stat st;
    ASSERT_EQ(::stat(game.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, support::nobodyUid());
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_FALSE(support::exists(dir / "old"));
    EXPECT_FALSE(support::exists(game + "/never made"));
}

// Lists at the edges of what the helper accepts, each through a real helper process.
TEST(FileStepsHelperRun, RealHelperAtTheEdgesOfItsInput) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string oddName = dir / "\xFF\xFE";
    const std::string shown = dir / "\xEF\xBF\xBD\xEF\xBF\xBD";
    support::makeDirs(dir / "victim");
    support::writeFile(dir / "victim/kept", "x");
    support::writeFile(dir / "owned", "x", 0640);
    ASSERT_FALSE(support::exists("/no"));

    const std::string nulPath = dir / std::string("victim\0/not/this", 16);
    // Within the bounds, the most memory a list can take: texts of 16 bytes (the first length
    // kept outside the string object) filling the whole list.
    const uint64_t largestCount = (StepRecordReader::kMaxTotalBytes - 32) / 20;
    const auto giant = [&](StepRecordWriter& out) {
        out.writeText("DeleteFilesStep");
        out.writeUInt32(static_cast<uint32_t>(largestCount));
        char path[17];
        for (uint64_t i = 0; i < largestCount; ++i) {
            std::snprintf(path, sizeof path, "/no/such/%07u", static_cast<unsigned>(i));
            out.writeText(path);
        }
    };
    const auto hugeWeights = [&](StepRecordWriter& out) {
        // Stops the run at its verification, before any archive is touched.
        out.writeText("CreateDirectoryStep");
        out.writeText(dir / "missing/folder");
        for (int i = 0; i < 3; ++i)
            writeExtraction(out, dir / "required.zip.7z", dir / "game", "root", "777", int64_t(1) << 40);
    };

    struct Case {
        const char* name;
        std::string list;
        int status;
        std::function<void(const support::ProcessResult&, const Events&)> check;
    };
    const Case cases[] = {
        {"a name that is not UTF-8", StepListCodec::encode({std::make_shared<CreateDirectoryStep>(oddName)}),
         0,
         [&](const support::ProcessResult& r, const Events& events) {
             EXPECT_EQ(events, (Events{"M 1", "G Creating directory: " + shown,
                                       "D Creating directory: " + shown, "P 1", "D Verifying...", "$"}));
             for (const auto& e : events)
                 EXPECT_TRUE(isStrictUtf8(e)) << e;
             EXPECT_TRUE(isStrictUtf8(r.out)) << "the whole stream, tags and counts included";
             EXPECT_TRUE(support::exists(oddName));
         }},
        {"a NUL inside a path",
         handWritten(1,
                     [&](StepRecordWriter& out) {
                         out.writeText("DeleteFilesStep");
                         out.writeTexts({nulPath});
                     }),
         255,
         [&](const support::ProcessResult& r, const Events&) {
             EXPECT_EQ(r.out, "");
             EXPECT_NE(r.err.find("Malformed step list"), std::string::npos) << r.err;
             EXPECT_TRUE(support::exists(dir / "victim/kept"));
         }},
        {"an owner read as an option",
         StepListCodec::encode(
             {std::make_shared<SetOwnerAndModeStep>(dir / "owned", "--reference=/etc/shadow", "777")}),
         255,
         [&](const support::ProcessResult& r, const Events&) {
             EXPECT_EQ(r.out, "");
             EXPECT_NE(r.err.find("Malformed step list"), std::string::npos) << r.err;
             struct stat st;
             ASSERT_EQ(::stat((dir / "owned").c_str(), &st), 0);
             EXPECT_EQ(st.st_gid, 0u);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
         }},
        {"weights beyond the stream's range", handWritten(4, hugeWeights), 0,
         [&](const support::ProcessResult&, const Events& events) {
             ASSERT_FALSE(events.empty());
             EXPECT_EQ(events.front(), "M 2147483647");
             EXPECT_EQ(std::count(events.begin(), events.end(), "T Installing 1.8.4 Update"), 0);
             EXPECT_EQ(events.back(), "$");
         }},
        {"the largest list the bounds allow", handWritten(1, giant), 0,
         [&](const support::ProcessResult& r, const Events& events) {
             EXPECT_EQ(events, (Events{"M 1", "P 1", "D Verifying...", "$"})) << r.err;
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ASSERT_LE(tc.list.size(), StepRecordReader::kMaxTotalBytes);
        auto result = support::run({support::installerExe(), "-helper"}, tc.list);
        EXPECT_EQ(result.status, tc.status) << result.err;
        tc.check(result, testsupport::messagesOf(result.out));
    }
}
