#pragma once
// Progress of a copy step, read from the step's own byte counters rather than from the disk.

#include "engine/steps/FileSizeMonitor.h"

namespace tarnhold {

class CopyFilesStep;

class CopyProgressMonitor : public FileSizeMonitor {
public:
    // expectedSizes maps each destination file to its source's length.
    CopyProgressMonitor(std::map<std::string, int32_t> expectedSizes, ProgressCallback& callback,
                        const CopyFilesStep& step)
        : FileSizeMonitor(std::move(expectedSizes), callback), step_(step) {}

    // The bytes the step has written to the file so far; 0 before the copy began.
    int64_t currentSize(const std::string& file) override;

private:
    const CopyFilesStep& step_;
};

} // namespace tarnhold
