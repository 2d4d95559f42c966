#include "engine/steps/CreateDirectoryStep.h"

#include "engine/base/Paths.h"
#include "engine/base/SafePath.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/PathWalk.h"
#include "engine/steps/StepRecord.h"

namespace tarnhold {

CreateDirectoryStep::CreateDirectoryStep(std::string directory)
    : directory_(paths::withoutTrailingSlash(directory)) {}

void CreateDirectoryStep::execute(CommandRunner& runner) {
    if (paths::exists(directory_))
        return;
    message("Creating directory: " + paths::absolute(directory_));
    guarded([&] { runner.mkdir(directory_); });
}

bool CreateDirectoryStep::needsEscalation() {
    if (paths::isWritable(nearestExistingAncestor(directory_)))
        return false;
    debug(directory_ + " not writeable, must escalate.");
    return true;
}

bool CreateDirectoryStep::verify() {
    if (refusal())
        return false;
    // Through the walk the change took: as root a link planted at the name is not the folder.
    if (safepath::statPath(paths::absolute(directory_), true))
        return true;
    debug(directory_ + " does not exist.");
    return false;
}

void CreateDirectoryStep::writeRecord(StepRecordWriter& out) const {
    out.writeText(directory_);
}

StepPtr CreateDirectoryStep::readRecord(StepRecordReader& in) {
    return std::make_shared<CreateDirectoryStep>(in.readText());
}

} // namespace tarnhold
