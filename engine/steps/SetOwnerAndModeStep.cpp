#include "engine/steps/SetOwnerAndModeStep.h"

#include "engine/base/Paths.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/StepRecord.h"

namespace tarnhold {

SetOwnerAndModeStep::SetOwnerAndModeStep(std::string path, std::string owner, std::string mode)
    : path_(paths::withoutTrailingSlash(path)), owner_(std::move(owner)), mode_(std::move(mode)) {}

// A tool that fails has left the path as it was, or refused it (a file with other hard links): the
// step fails, and verify names the path and the tool.
void SetOwnerAndModeStep::execute(CommandRunner& runner) {
    auto failed = [&](const std::string& what, const char* tool) {
        if (failure_)
            return;
        const std::string& said = runner.lastErrorOutput();
        failure_ = path_ + ": " + what + " (" + tool + " failed" + (said.empty() ? "" : ": " + said) + ")";
    };
    guarded([&] {
        // Both changes act on the one folder pinned here: it is walked to once, not twice.
        auto at = runner.pinParent(path_);
        if (!at || !runner.chown(*at, owner_))
            failed("its owner could not be set to " + owner_, "chown");
        if (!at || !runner.chmod(*at, mode_))
            failed("its mode could not be set to " + mode_, "chmod");
    });
}

bool SetOwnerAndModeStep::verify() {
    if (refusal())
        return false;
    if (failure_)
        debug(*failure_);
    return !failure_;
}

void SetOwnerAndModeStep::writeRecord(StepRecordWriter& out) const {
    out.writeText(path_);
    out.writeText(owner_);
    out.writeText(mode_);
}

StepPtr SetOwnerAndModeStep::readRecord(StepRecordReader& in) {
    auto path = in.readText();
    auto owner = in.readOperand();
    auto mode = in.readOperand();
    return std::make_shared<SetOwnerAndModeStep>(std::move(path), std::move(owner), std::move(mode));
}

} // namespace tarnhold
