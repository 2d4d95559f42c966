#include "engine/steps/DeleteFilesStep.h"

#include "engine/base/Paths.h"
#include "engine/base/SafePath.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/StepRecord.h"

namespace tarnhold {

DeleteFilesStep::DeleteFilesStep(std::vector<std::string> paths) {
    paths_.reserve(paths.size());
    for (auto& p : paths)
        paths_.push_back(paths::withoutTrailingSlash(p));
}

void DeleteFilesStep::execute(CommandRunner& runner) {
    for (const auto& p : paths_)
        if (paths::exists(p))
            guarded([&] { runner.removeTree(p); });
}

bool DeleteFilesStep::isDeletable(const std::string& path) {
    // "rm -rf" removes a link and not what it points to, and a link's own mode lets everyone
    // write it; following it could also walk a cycle for ever.
    if (paths::isLink(path))
        return true;
    if (!paths::exists(path))
        return true;
    if (!paths::isFolder(path))
        return paths::isWritable(path);
    auto names = paths::entries(path);
    if (!names)
        return false;
    for (const auto& name : *names)
        if (!isDeletable(path + "/" + name))
            return false;
    return true;
}

bool DeleteFilesStep::needsEscalation() {
    for (const auto& p : paths_) {
        if (!isDeletable(p)) {
            debug(p + " not deletable, must escalate.");
            return true;
        }
    }
    return false;
}

bool DeleteFilesStep::verify() {
    if (refusal())
        return false;
    for (const auto& p : paths_) {
        // A link that points at nothing counts as gone, as the system sees it; as root, where what a
        // link points to is not looked at, any link left there counts as not deleted.
        if (safepath::statPath(paths::absolute(p), !safepath::guardsLinks())) {
            debug(p + " exists, not deleted.");
            return false;
        }
    }
    return true;
}

void DeleteFilesStep::writeRecord(StepRecordWriter& out) const {
    out.writeTexts(paths_);
}

StepPtr DeleteFilesStep::readRecord(StepRecordReader& in) {
    return std::make_shared<DeleteFilesStep>(in.readTexts());
}

} // namespace tarnhold
