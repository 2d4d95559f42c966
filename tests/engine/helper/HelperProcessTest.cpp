// The interface side against a real helper process.

#include "MemoryStreams.h"
#include "TestSupport.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/helper/InstallHelper.h"
#include "engine/helper/StepListCodec.h"

#include <gtest/gtest.h>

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
