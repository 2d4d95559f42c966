#pragma once
// Removes files and folders with everything in them, in the order given.

#include "engine/steps/InstallStep.h"

#include <string>
#include <vector>

namespace tarnhold {

class StepRecordReader;

class DeleteFilesStep : public InstallStep {
public:
    explicit DeleteFilesStep(std::vector<std::string> paths);

    void execute(CommandRunner& runner) override;
    bool needsEscalation() override;
    bool verify() override;
    int64_t requiredBytes() override { return 0; }

    std::string kind() const override { return "DeleteFilesStep"; }
    void writeRecord(StepRecordWriter& out) const override;
    static StepPtr readRecord(StepRecordReader& in);

    const std::vector<std::string>& paths() const { return paths_; }

    // A missing path is deletable; a folder when all its entries are; a file when it is writable.
    // A symbolic link is judged as itself and never descended; an unlistable folder is not deletable.
    static bool isDeletable(const std::string& path);

private:
    std::vector<std::string> paths_;
};

} // namespace tarnhold
