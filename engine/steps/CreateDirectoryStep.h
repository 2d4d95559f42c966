#pragma once
// Creates one folder: only its last component, so a missing parent makes the step fail in verify.

#include "engine/steps/InstallStep.h"

#include <string>

namespace tarnhold {

class StepRecordReader;

class CreateDirectoryStep : public InstallStep {
public:
    explicit CreateDirectoryStep(std::string directory);

    void execute(CommandRunner& runner) override;
    bool needsEscalation() override;
    bool verify() override;
    int64_t requiredBytes() override { return 0; }

    std::string kind() const override { return "CreateDirectoryStep"; }
    void writeRecord(StepRecordWriter& out) const override;
    static StepPtr readRecord(StepRecordReader& in);

    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
};

} // namespace tarnhold
