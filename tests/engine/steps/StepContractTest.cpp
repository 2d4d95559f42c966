// Report routing of steps, the file-size monitor's arithmetic and the polling schedule.

#include "TestSupport.h"
#include "engine/base/Errors.h"
#include "engine/steps/FileSizeMonitor.h"
#include "engine/steps/InstallStep.h"
#include "engine/steps/MonitorPollTask.h"
#include "engine/steps/StepRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace tarnhold;
using namespace std::chrono_literals;

namespace {

struct PlainStep : InstallStep {
    void execute(CommandRunner&) override {}
    bool needsEscalation() override { return false; }
    bool verify() override { return true; }
    int64_t requiredBytes() override { return 0; }
    std::string kind() const override { return "PlainStep"; }
};

struct Recorder : StepListener {
    std::string name;
    std::vector<std::string>* log;
    Recorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void report(const std::string& key, const std::string& text) override {
        log->push_back(name + ":" + key + ":" + text);
    }
};

struct Units : ProgressCallback {
    std::vector<int32_t> values;
    void progressed(int32_t units) override { values.push_back(units); }
};

} // namespace

TEST(StepReports, WithoutListenersTextsGoToTheErrorOutputOnce) {
    PlainStep step;
    testing::internal::CaptureStderr();
    step.debug("a diagnostic");
    step.message("a status");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a diagnostic\na status\n");
}

TEST(StepReports, MessageReachesEveryListenerAsDebugThenMessageInOrder) {
    PlainStep step;
    std::vector<std::string> log;
    Recorder first("1", &log), second("2", &log);
    step.addListener(&first);
    step.addListener(&second);
    testing::internal::CaptureStderr();
    step.message("x");
    step.debug("y");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log, (std::vector<std::string>{"1:debug:x", "2:debug:x", "1:message:x", "2:message:x",
                                             "1:debug:y", "2:debug:y"}));
}

TEST(StepReports, DefaultMonitorIsNoneAndNonTravellingKindsRefuseTheirRecord) {
    PlainStep step;
    Units units;
    EXPECT_EQ(step.createMonitor(units), nullptr);
    StepRecordWriter out;
    EXPECT_THROW(step.writeRecord(out), IoError);
}

TEST(FileSizeMonitor, ReportsKibibytesOfPendingAndCompletedFiles) {
    support::TempDir dir;
    std::string a = dir / "a", b = dir / "b";
    Units units;
    FileSizeMonitor monitor({{a, 1000}, {b, 3000}}, units);
    EXPECT_EQ(monitor.weight(), 3);

    monitor.poll(); // nothing there yet: nothing reported
    EXPECT_TRUE(units.values.empty());

    support::writeFile(a, std::string(1000, 'a'));
    monitor.poll(); // 1000 / 1024
    support::writeFile(b, std::string(2000, 'b'));
    monitor.poll(); // 3000 / 1024
    support::writeFile(b, std::string(3000, 'b'));
    monitor.poll(); // 4000 / 1024
    EXPECT_EQ(units.values, (std::vector<int32_t>{0, 2, 3}));

    // Completed files are not looked at again: shrinking them changes nothing.
    support::writeFile(a, "");
    support::writeFile(b, "");
    monitor.poll();
    EXPECT_EQ(units.values.back(), 3);
}

TEST(FileSizeMonitor, AFileThatGrowsPastItsSizeStaysPendingAndCountsItsCurrentSize) {
    support::TempDir dir;
    std::string a = dir / "a";
    Units units;
    FileSizeMonitor monitor({{a, 1024}}, units);
    support::writeFile(a, std::string(4096, 'a'));
    monitor.poll();
    support::writeFile(a, std::string(5120, 'a'));
    monitor.poll();
    EXPECT_EQ(units.values, (std::vector<int32_t>{4, 5}));
}

namespace {

// Records when each poll starts and ends; each poll takes `work`.
struct TimedMonitor : ProgressMonitor {
    std::chrono::milliseconds work;
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> starts, ends;
    std::atomic<bool> finished{false};
    explicit TimedMonitor(std::chrono::milliseconds w) : work(w) {}
    void poll() override {
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(work);
        std::lock_guard<std::mutex> g(lock);
        starts.push_back(start);
        ends.push_back(std::chrono::steady_clock::now());
    }
    int32_t weight() const override { return 1; }
    void setFinished(bool f) override {
        if (f)
            finished = true;
    }
    bool isFinished() const override { return finished; }
};

} // namespace

TEST(MonitorPolling, FirstPollAfter250msThenEach250msAfterThePreviousEnded) {
    auto begin = std::chrono::steady_clock::now();
    TimedMonitor monitor(100ms);
    Timer timer;
    MonitorPollTask::start(timer, monitor);
    std::this_thread::sleep_for(1100ms);
    monitor.setFinished(true);
    timer.cancel();
    std::lock_guard<std::mutex> g(monitor.lock);
    ASSERT_GE(monitor.starts.size(), 2u);
    EXPECT_GE(monitor.starts[0] - begin, 250ms);
    for (size_t i = 1; i < monitor.starts.size(); ++i)
        EXPECT_GE(monitor.starts[i] - monitor.ends[i - 1], 250ms);
    // Fixed-rate polling would have fit four polls into 1.1 s; spacing after each end fits three.
    EXPECT_LE(monitor.starts.size(), 3u);
}

TEST(MonitorPolling, AStepThatEndsWithin250msIsNeverPolledAndNoPollFollowsTheCancel) {
    TimedMonitor monitor(0ms);
    {
        Timer timer;
        MonitorPollTask::start(timer, monitor);
        std::this_thread::sleep_for(50ms);
        monitor.setFinished(true);
        timer.cancel();
    }
    std::this_thread::sleep_for(400ms);
    std::lock_guard<std::mutex> g(monitor.lock);
    EXPECT_TRUE(monitor.starts.empty());
}

TEST(MonitorPolling, CancelWaitsForAPollThatIsRunning) {
    TimedMonitor monitor(300ms);
    Timer timer;
    MonitorPollTask::start(timer, monitor);
    std::this_thread::sleep_for(350ms); // inside the first poll
    monitor.setFinished(true);
    timer.cancel();
    std::lock_guard<std::mutex> g(monitor.lock);
    EXPECT_EQ(monitor.ends.size(), 1u);
}

// A cancel that lands just before a task falls due, while the timer thread is still waking up for
// it, must drop the task: the woken thread may find nothing pending any more. Which rounds the
// task wins is up to the scheduler; what must hold in every round is that it never ran early, and
// never ran when the cancel was over before its due time.
TEST(MonitorPolling, ACancelJustBeforeTheDueTimeNeverRunsOrBreaksTheTimer) {
    using Clock = std::chrono::steady_clock;
    int cancelledInTime = 0;
    for (int round = 0; round < 1500; ++round) {
        // Read only after cancel(), which joins the timer thread.
        bool ran = false;
        Clock::time_point ranAt, due;
        {
            Timer timer;
            due = Clock::now() + 1ms;
            timer.schedule(
                [&] {
                    ranAt = Clock::now();
                    ran = true;
                },
                1ms);
            auto cancelAt = due - std::chrono::microseconds(round % 300);
            while (Clock::now() < cancelAt) {
            }
            timer.cancel();
            auto cancelled = Clock::now();
            if (ran) {
                ASSERT_GE(ranAt, due) << "round " << round;
            } else if (cancelled < due) {
                ++cancelledInTime;
            }
            ASSERT_FALSE(cancelled < due && ran) << "round " << round << ": ran though cancelled in time";
        }
    }

    // The machinery still works after all these races: a fresh timer runs its task.
    std::promise<void> done;
    Timer next;
    next.schedule([&] { done.set_value(); }, 1ms);
    EXPECT_EQ(done.get_future().wait_for(5s), std::future_status::ready)
        << "a fresh timer never ran its task";
    RecordProperty("cancelledInTime", cancelledInTime);
}
