// The interface side against a real helper process.

#include "HandWrittenList.h"
#include "MemoryStreams.h"
#include "TestSupport.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/helper/InstallHelper.h"
#include "engine/helper/StepListCodec.h"
#include "engine/steps/StepRecord.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarnhold;

TEST(StartHelper, AnOrdinaryHelperReceivesTheListAndAnswersOnItsOutput) {
    setExecutablePath(support::installerExe());
    auto process = InstallHelper::startHelper({});
    ASSERT_NE(process, nullptr);
    testsupport::StreamCollector c;
    EXPECT_TRUE(StatusStreamReader::read(process->inputStream(), c));
    EXPECT_EQ(c.events, (std::vector<std::string>{"M 0", "$"}));
    EXPECT_EQ(process->waitForExit(), 0);
}

TEST(StartHelper, AHelperThatCannotBeStartedGivesNone) {
    setExecutablePath("/nonexistent/Installer.app/Contents/MacOS/Installer");
    testing::internal::CaptureStderr();
    EXPECT_EQ(InstallHelper::startHelper({}), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/"), std::string::npos);
}

namespace {

std::string ownerAndMode(const std::string& owner, const std::string& mode) {
    return handWritten(1, [&](StepRecordWriter& out) {
        out.writeText("SetOwnerAndModeStep");
        out.writeText("/g/Tarnhold II");
        out.writeText(owner);
        out.writeText(mode);
    });
}

std::string extraction(const std::string& owner, const std::string& mode) {
    return handWritten(1, [&](StepRecordWriter& out) {
        writeExtraction(out, "/d/required.zip.7z", "/g", owner, mode, 1000);
    });
}

std::string deletion(const std::vector<std::string>& paths) {
    return handWritten(1, [&](StepRecordWriter& out) {
        out.writeText("DeleteFilesStep");
        out.writeTexts(paths);
    });
}

} // namespace

TEST(StepListCodec, RefusesBrokenLists) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "Incomplete"},
        {"cut in the header", std::string("TH2L\x01\x00\x00", 7), "Incomplete"},
        {"wrong magic", std::string("TH2X\x01\x00\x00\x00\x00", 9), "Malformed"},
        {"wrong version", std::string("TH2L\x02\x00\x00\x00\x00", 9), "Malformed"},
        {"too many steps", std::string("TH2L\x01\x7f\x00\x00\x00", 9), "Malformed"},
        {"unknown kind", std::string("TH2L\x01\x00\x00\x00\x01\x00\x00\x00\x04Nope", 17),
         "unknown step kind"},
        {"kind made only in the helper", std::string("TH2L\x01\x00\x00\x00\x01\x00\x00\x00\x09UnzipStep", 22),
         "unknown step kind"},
        {"kind name too long", std::string("TH2L\x01\x00\x00\x00\x01\x7f\x00\x00\x00", 13), "Malformed"},
        {"NUL inside a path", deletion({"/g/a", std::string("/g/victim\0/not/this", 19)}),
         "Malformed step list: a text holds a NUL byte"},
        {"owner read as an option", ownerAndMode("--reference=/etc/shadow", "777"), "begins with \"-\""},
        {"mode read as an option", ownerAndMode("player", "-R"), "begins with \"-\""},
        {"extraction owner read as an option", extraction("-h", "777"), "begins with \"-\""},
        {"extraction mode read as an option", extraction("root", "--reference=/etc/shadow"),
         "begins with \"-\""},
        // With its kind name, one text more than a whole list may hold.
        {"more texts than a list holds", deletion(std::vector<std::string>(1u << 20)),
         "Malformed step list: more than 1048576 texts"},
        {"more bytes than a list holds",
         handWritten(17,
                     [](StepRecordWriter& out) {
                         for (int i = 0; i < 17; ++i) {
                             out.writeText("CreateDirectoryStep");
                             out.writeText("/" + std::string((1u << 20) - 1, 'd'));
                         }
                     }),
         "Malformed step list: larger than"},
    };
    for (const auto& tc : cases) {
        testsupport::MemoryInputStream in(tc.bytes);
        try {
            StepListCodec::read(in);
            ADD_FAILURE() << tc.name << ": accepted";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(tc.says), std::string::npos) << tc.name << ": " << e.what();
        }
    }
}

TEST(StepListCodec, AnEmptyListRoundTripsAndNothingAfterItIsRead) {
    std::string bytes = StepListCodec::encode({}) + "rest";
    testsupport::MemoryInputStream in(bytes);
    EXPECT_TRUE(StepListCodec::read(in).empty());
    EXPECT_EQ(in.read(), 'r');
}
