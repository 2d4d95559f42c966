#include "engine/steps/FileSizeMonitor.h"

#include "engine/base/Paths.h"

namespace tarnhold {

FileSizeMonitor::FileSizeMonitor(std::map<std::string, int32_t> expectedSizes, ProgressCallback& callback)
    : pendingSizes_(std::move(expectedSizes)), callback_(callback) {
    for (const auto& [file, size] : pendingSizes_)
        totalBytes_ += size;
}

int64_t FileSizeMonitor::currentSize(const std::string& file) {
    return paths::length(file);
}

void FileSizeMonitor::setFinished(bool finished) {
    if (finished)
        finished_.store(true);
}

void FileSizeMonitor::poll() {
    std::lock_guard<std::mutex> guard(lock_);
    auto next = pendingSizes_;
    int32_t sum = completedBytes_;
    for (const auto& [file, expected] : pendingSizes_) {
        auto current = static_cast<int32_t>(currentSize(file));
        if (current > 0) {
            sum += current;
            if (current == expected) {
                completedBytes_ += current;
                next.erase(file);
            }
        }
    }
    pendingSizes_ = std::move(next);
    if (sum != 0)
        callback_.progressed(sum / 1024);
}

} // namespace tarnhold
