#include "engine/steps/MonitorPollTask.h"

namespace tarnhold {

Timer::Timer() : thread_([this] { loop(); }) {}

Timer::~Timer() {
    cancel();
}

void Timer::schedule(std::function<void()> task, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_)
        return;
    pending_ = std::move(task);
    due_ = std::chrono::steady_clock::now() + delay;
    wake_.notify_all();
}

void Timer::cancel() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        cancelled_ = true;
        pending_ = nullptr;
        wake_.notify_all();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void Timer::loop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!cancelled_) {
        if (!pending_) {
            wake_.wait(guard);
            continue;
        }
        // The wait's answer only compares the clock with the due time: a cancel that came just
        // before it may find the task gone, so everything is looked at again after each wake.
        if (std::chrono::steady_clock::now() < due_) {
            wake_.wait_until(guard, due_);
            continue;
        }
        auto task = std::move(pending_);
        pending_ = nullptr;
        guard.unlock();
        task();
        guard.lock();
    }
}

void MonitorPollTask::run() {
    monitor_.poll();
    if (!monitor_.isFinished())
        start(timer_, monitor_);
}

void MonitorPollTask::start(Timer& timer, ProgressMonitor& monitor) {
    auto task = std::make_shared<MonitorPollTask>(timer, monitor);
    timer.schedule([task] { task->run(); }, kInterval);
}

} // namespace tarnhold
