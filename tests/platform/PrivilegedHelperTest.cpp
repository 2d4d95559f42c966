// The real helper (Installer -helper) started with administrator rights: the step list goes in and
// the status stream comes out over the one channel of the AuthProcess.
#include "engine/helper/StatusStream.h"
#include "engine/helper/StepListCodec.h"
#include "platform/PrivilegedExec.h"

#include "PkexecStandIn.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarnhold;
using support::PkexecStandIn;

namespace {

// The messages as one text: "M0 $" and so on.
class Recorder : public InstallProgressListener {
public:
    std::string events;
    void onTitle(const std::string& t) override { add("T" + t); }
    void onDebug(const std::string& t) override { add("G" + t); }
    void onMessage(const std::string& t) override { add("D" + t); }
    void onMaximum(int32_t v) override { add("M" + std::to_string(v)); }
    void onProgress(int32_t v) override { add("P" + std::to_string(v)); }
    void onFailed() override { add("F"); }
    void onFinished() override { add("$"); }

private:
    void add(const std::string& e) { events += (events.empty() ? "" : " ") + e; }
};

void expectEmptyRunThroughTheChannel() {
    auto helper = PrivilegedExec::exec({support::installerExe(), "-helper"});
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->toString(), support::installerExe());
    StepListCodec::write({}, helper->outputStream());
    Recorder recorder;
    EXPECT_TRUE(StatusStreamReader::read(helper->inputStream(), recorder));
    EXPECT_EQ(recorder.events, "M0 $");
    EXPECT_EQ(helper->inputStream().read(), -1); // the helper closed the stream after "$"
}

TEST(PrivilegedHelper, RunsAnEmptyStepListAsRoot) {
    ASSERT_EQ(::geteuid(), 0u) << "CI runs as root";
    expectEmptyRunThroughTheChannel();
    expectEmptyRunThroughTheChannel();
}

TEST(PrivilegedHelper, RunsAnEmptyStepListThroughTheTrampoline) {
    RERUN_TEST_WITH_PKEXEC("grant", "deny");
    expectEmptyRunThroughTheChannel();
    expectEmptyRunThroughTheChannel();
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
}

} // namespace
