#pragma once
// Polling a step's monitor while the step executes: one timer thread per monitored step, the
// first poll 250 ms after the start, each next one 250 ms after the end of the previous poll.

#include "engine/steps/ProgressMonitor.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnhold {

// One thread running one-shot tasks at their due time. cancel() drops what is pending and waits
// for a task that is already running.
class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    void schedule(std::function<void()> task, std::chrono::milliseconds delay);
    void cancel();

private:
    void loop();
    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> pending_;
    std::chrono::steady_clock::time_point due_;
    bool cancelled_ = false;
    std::thread thread_;
};

class MonitorPollTask {
public:
    static constexpr std::chrono::milliseconds kInterval{250};
    MonitorPollTask(Timer& timer, ProgressMonitor& monitor) : timer_(timer), monitor_(monitor) {}
    // Polls once and, while the monitor is not finished, arms a successor.
    void run();
    // Arms the first task of a monitor on its timer.
    static void start(Timer& timer, ProgressMonitor& monitor);

private:
    Timer& timer_;
    ProgressMonitor& monitor_;
};

} // namespace tarnhold
