#pragma once
// Gives one path (not what it contains) to a user and sets its permission mode. Both changes act
// on the path itself: a symbolic link there never passes them on to what it points to.

#include "engine/steps/InstallStep.h"

#include <optional>
#include <string>

namespace tarnhold {

class StepRecordReader;

class SetOwnerAndModeStep : public InstallStep {
public:
    SetOwnerAndModeStep(std::string path, std::string owner, std::string mode);

    // The step fails when its path was refused as unsafe or when the owner or the mode tool failed.
    void execute(CommandRunner& runner) override;
    bool needsEscalation() override { return false; }
    bool verify() override;
    int64_t requiredBytes() override { return 0; }

    std::string kind() const override { return "SetOwnerAndModeStep"; }
    void writeRecord(StepRecordWriter& out) const override;
    static StepPtr readRecord(StepRecordReader& in);

    const std::string& path() const { return path_; }
    const std::string& owner() const { return owner_; }
    const std::string& mode() const { return mode_; }

private:
    std::string path_;
    std::string owner_;
    std::string mode_;
    std::optional<std::string> failure_;
};

} // namespace tarnhold
