// The helper's run over in-process steps: message order, weights, failures and broken writes.

#include "MemoryStreams.h"
#include "engine/helper/InstallHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

using namespace tarnhold;
using testsupport::MemoryOutputStream;
using testsupport::messagesOf;
using Events = std::vector<std::string>;

namespace {

// A monitor that reports a fixed sequence of units, one per poll.
struct ScriptedMonitor : ProgressMonitor {
    ProgressCallback& callback;
    int32_t total;
    std::vector<int32_t> script;
    size_t next = 0;
    std::atomic<bool> finished{false};
    ScriptedMonitor(ProgressCallback& c, int32_t w, std::vector<int32_t> s)
        : callback(c), total(w), script(std::move(s)) {}
    void poll() override {
        if (next < script.size())
            callback.progressed(script[next++]);
    }
    int32_t weight() const override { return total; }
    void setFinished(bool f) override {
        if (f)
            finished = true;
    }
    bool isFinished() const override { return finished; }
};

struct FakeStep : InstallStep {
    std::string name;
    bool verifies = true;
    bool verifyThrows = false;
    bool executeThrows = false;
    std::chrono::milliseconds duration{0};
    int32_t monitorWeight = -1; // none
    std::vector<int32_t> monitorScript;
    std::vector<std::string>* runLog = nullptr;

    explicit FakeStep(std::string n) : name(std::move(n)) {}
    std::unique_ptr<ProgressMonitor> createMonitor(ProgressCallback& c) override {
        if (monitorWeight < 0)
            return nullptr;
        return std::make_unique<ScriptedMonitor>(c, monitorWeight, monitorScript);
    }
    void execute(CommandRunner&) override {
        if (runLog)
            runLog->push_back(name);
        message(name + " working");
        std::this_thread::sleep_for(duration);
        if (executeThrows)
            throw IoError("execute failed");
    }
    bool needsEscalation() override { return false; }
    bool verify() override {
        debug(name + " checked");
        if (verifyThrows)
            throw IoError("verify failed");
        return verifies;
    }
    int64_t requiredBytes() override { return 0; }
    std::string kind() const override { return "FakeStep"; }
};

std::shared_ptr<FakeStep> step(const std::string& name) {
    return std::make_shared<FakeStep>(name);
}

Events run(StepList steps, MemoryOutputStream& out) {
    InstallHelper helper(std::move(steps), out);
    testing::internal::CaptureStderr();
    helper.run();
    testing::internal::GetCapturedStderr();
    return messagesOf(out.bytes);
}

} // namespace

TEST(InstallHelperRun, AnEmptyListGivesMaximumZeroThenTheEnd) {
    MemoryOutputStream out;
    EXPECT_EQ(run({}, out), (Events{"M 0", "$"}));
    EXPECT_TRUE(out.closed);
}

TEST(InstallHelperRun, StepsWithoutMonitorsCountOneEach) {
    MemoryOutputStream out;
    EXPECT_EQ(run({step("a"), step("b")}, out),
              (Events{"M 2", "G a working", "D a working", "P 1", "D Verifying...", "G a checked",
                      "G b working", "D b working", "P 2", "D Verifying...", "G b checked", "$"}));
}

TEST(InstallHelperRun, AMonitoredStepsPollsAddToTheWeightDoneBefore) {
    auto first = step("a");
    auto copy = step("copy");
    copy->monitorWeight = 3000;
    copy->monitorScript = {1000, 3000};
    copy->duration = std::chrono::milliseconds(700); // room for two polls
    MemoryOutputStream out;
    auto events = run({first, copy, step("c")}, out);
    EXPECT_EQ(events, (Events{"M 3002", "G a working", "D a working", "P 1", "D Verifying...", "G a checked",
                              "G copy working", "D copy working", "P 1001", "P 3001", "P 3001",
                              "D Verifying...", "G copy checked", "G c working", "D c working", "P 3002",
                              "D Verifying...", "G c checked", "$"}));
}

TEST(InstallHelperRun, WeightsBeyondTheStreamsRangeAreClampedToItNotWrapped) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    auto huge = [&](const std::string& name, std::vector<int32_t> polls) {
        auto s = step(name);
        s->monitorWeight = kMax;
        s->duration = std::chrono::milliseconds(polls.empty() ? 0 : 400); // room for one poll
        s->monitorScript = std::move(polls);
        return s;
    };
    MemoryOutputStream out;
    auto events = run({huge("a", {}), huge("b", {kMax}), huge("c", {})}, out);
    Events numbers;
    for (const auto& e : events)
        if (e[0] == 'M' || e[0] == 'P')
            numbers.push_back(e);
    const std::string top = "2147483647";
    // The poll of b adds its units to a's whole weight; the steps' own values follow.
    EXPECT_EQ(numbers, (Events{"M " + top, "P " + top, "P " + top, "P " + top, "P " + top}));
}

TEST(InstallHelperRun, AFailedOrRaisingVerifyStopsTheRunWithFailureThenEnd) {
    for (bool throws : {false, true}) {
        std::vector<std::string> ran;
        auto a = step("a"), b = step("b"), c = step("c");
        for (auto& s : {a, b, c})
            s->runLog = &ran;
        b->verifies = false;
        b->verifyThrows = throws;
        MemoryOutputStream out;
        auto events = run({a, b, c}, out);
        EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
        Events tail(events.end() - 5, events.end());
        EXPECT_EQ(tail, (Events{"P 2", "D Verifying...", "G b checked", "F", "$"})) << "throws=" << throws;
    }
}

TEST(InstallHelperRun, AnExecuteThatRaisesLeavesTheRunWithoutAnEnd) {
    auto a = step("a");
    a->executeThrows = true;
    MemoryOutputStream out;
    InstallHelper helper({a, step("b")}, out);
    EXPECT_THROW(helper.run(), IoError);
    EXPECT_EQ(messagesOf(out.bytes), (Events{"M 2", "G a working", "D a working", "<end>"}));
}

TEST(InstallHelperRun, AFailedWriteOfARunMessageStopsButLostTextsDoNot) {
    struct Case {
        char tag;
        Events expected;
    };
    const Case cases[] = {
        {'M', {"<end>"}},
        {'P', {"M 2", "G a working", "D a working", "<end>"}},
        {'F', {"M 2", "G a working", "D a working", "P 1", "D Verifying...", "G a checked", "<end>"}},
        {'$',
         {"M 2", "G a working", "D a working", "P 1", "D Verifying...", "G a checked", "G b working",
          "D b working", "P 2", "D Verifying...", "G b checked", "<end>"}},
        {'D', {"M 2", "G a working", "P 1", "G a checked", "G b working", "P 2", "G b checked", "$"}},
        {'G', {"M 2", "D a working", "P 1", "D Verifying...", "D b working", "P 2", "D Verifying...", "$"}},
    };
    for (const auto& tc : cases) {
        auto a = step("a"), b = step("b");
        if (tc.tag == 'F')
            a->verifies = false;
        MemoryOutputStream out;
        out.failWhen = [&](const std::string& chunk) { return chunk[0] == tc.tag; };
        EXPECT_EQ(run({a, b}, out), tc.expected) << "failing tag " << tc.tag;
    }
}
