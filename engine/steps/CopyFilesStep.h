#pragma once
// Copies files into one folder under names of the caller's choice, keeping their classic file type
// and creator. A target name holding a symbolic link is never written through.

#include "engine/steps/InstallStep.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnhold {

class StepRecordReader;

class CopyFilesStep : public InstallStep {
public:
    CopyFilesStep(std::vector<std::string> sources, std::string destinationFolder);
    // One name for each source, by position; InvalidArgumentError otherwise.
    CopyFilesStep& withTargetNames(std::vector<std::string> names);
    // The absolute path of each copy, in the order of the sources.
    std::vector<std::string> destinationFiles() const;

    std::unique_ptr<ProgressMonitor> createMonitor(ProgressCallback& callback) override;
    // A file that cannot be copied is printed with its trace and skipped; verify finds it.
    void execute(CommandRunner& runner) override;
    bool needsEscalation() override;
    bool verify() override;
    int64_t requiredBytes() override;

    std::string kind() const override { return "CopyFilesStep"; }
    void writeRecord(StepRecordWriter& out) const override;
    static StepPtr readRecord(StepRecordReader& in);

    const std::vector<std::string>& sources() const { return sources_; }
    const std::string& destinationFolder() const { return destinationFolder_; }
    const std::optional<std::vector<std::string>>& targetNames() const { return targetNames_; }

    // Bytes written so far to a destination file (absolute path); none before execute has begun or
    // for a file the step does not write. Safe to call from any thread while execute runs.
    std::optional<int64_t> bytesCopied(const std::string& destinationFile) const;

private:
    // Built whole before the first byte is copied and published at once; afterwards only the
    // counters change.
    using CopyCounters = std::map<std::string, std::atomic<int64_t>>;

    std::string targetName(size_t i) const;
    // target names the copy in texts; it is written as name inside the open folder.
    void copyFile(const std::string& source, const std::string& target, int folder, const std::string& name,
                  std::atomic<int64_t>& counter);

    std::vector<std::string> sources_;
    std::string destinationFolder_;
    std::optional<std::vector<std::string>> targetNames_;
    std::atomic<std::shared_ptr<const CopyCounters>> bytesCopied_;
};

} // namespace tarnhold
