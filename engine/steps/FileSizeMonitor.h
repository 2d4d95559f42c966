#pragma once
// Watches files grow towards their expected sizes and reports the bytes done in KiB.
// Sizes and sums are 32-bit: every watched file and the sum of a monitor's files stay below 2 GiB.

#include "engine/steps/ProgressMonitor.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tarnhold {

class FileSizeMonitor : public ProgressMonitor {
public:
    FileSizeMonitor(std::map<std::string, int32_t> expectedSizes, ProgressCallback& callback);
    void poll() override;
    int32_t weight() const override { return totalBytes_ / 1024; }
    void setFinished(bool finished) override;
    bool isFinished() const override { return finished_.load(); }

protected:
    // The file's current length in bytes, 0 when it does not exist.
    virtual int64_t currentSize(const std::string& file);

private:
    std::mutex lock_;
    std::map<std::string, int32_t> pendingSizes_;
    ProgressCallback& callback_;
    int32_t completedBytes_ = 0;
    int32_t totalBytes_ = 0;
    std::atomic<bool> finished_{false};
};

} // namespace tarnhold
