#include "engine/runner/CommandRunner.h"

#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"

#include <cctype>
#include <optional>

namespace tarnhold {

namespace tools = compat::tools;

namespace {

// The changes below act on a pinned folder and one name in it: the command starts in that folder
// and is given "./name", so no folder on the way can be swapped for a link while it runs. A path
// that is merely missing runs nothing and answers false, as its command would have failed.
std::optional<safepath::Resolved> pinned(safepath::Resolved resolved) {
    if (resolved.unsafe)
        throw UnsafePathError(resolved.error);
    if (!resolved)
        return std::nullopt;
    return resolved;
}

std::optional<safepath::Resolved> pinnedParent(const std::string& path) {
    return pinned(safepath::resolveParent(paths::absolute(path)));
}

} // namespace

std::unique_ptr<CommandRunner> CommandRunner::forLauncher(std::shared_ptr<ProcessLauncher> launcher) {
    return std::make_unique<MacCommandRunner>(std::move(launcher));
}

const std::shared_ptr<ProcessLauncher>& CommandRunner::plainLauncher() {
    static const std::shared_ptr<ProcessLauncher> launcher = std::make_shared<PlainProcessLauncher>();
    return launcher;
}

bool CommandRunner::runCommand(const Command& command) {
    return runCommandIn(-1, command);
}

// Read to its end before the wait, so that a command with much to say never blocks on a full pipe;
// only the end is kept, where a tool says why it stopped.
void CommandRunner::keepErrorOutput(InputStream& errors) {
    uint8_t buffer[4096];
    for (int n; (n = errors.read(buffer, 0, sizeof buffer)) > 0;) {
        lastErrorOutput_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        if (lastErrorOutput_.size() > 2 * kErrorOutputKept)
            lastErrorOutput_.erase(0, lastErrorOutput_.size() - kErrorOutputKept);
    }
    if (lastErrorOutput_.size() > kErrorOutputKept)
        lastErrorOutput_.erase(0, lastErrorOutput_.size() - kErrorOutputKept);
    while (!lastErrorOutput_.empty() && std::isspace(static_cast<unsigned char>(lastErrorOutput_.back())))
        lastErrorOutput_.pop_back();
}

bool CommandRunner::runCommandIn(int workingFolder, const Command& command) {
    lastErrorOutput_.clear();
    try {
        // The helper's main thread runs every command and waits for it: a command never outlives
        // the helper.
        auto process = launcher_->startProcess(command, LaunchOptions{.discardStreams = true,
                                                                      .keepErrorOutput = true,
                                                                      .workingFolder = workingFolder,
                                                                      .endWithParent = true});
        try {
            keepErrorOutput(process->errorStream());
        } catch (const std::exception&) {
            // What it said is lost; its exit status still counts.
        }
        return process->waitForExit() == 0;
    } catch (const std::exception& e) {
        printTrace(e);
        return false;
    }
}

bool CommandRunner::mkdir(const std::string& folder) {
    auto at = pinnedParent(folder);
    return at && runCommandIn(at->folder.get(), {tools::kMkdir, safepath::commandName(at->name)});
}

// One missing folder at a time, each made in the folder pinned just before: "mkdir -p" with a
// longer path would follow a link planted between two of its own steps.
bool CommandRunner::mkdirs(const std::string& folder) {
    const std::string path = paths::absolute(folder);
    auto at = pinned(safepath::openExistingPart(path));
    if (!at)
        return false;
    if (at->name.empty())
        return runCommandIn(at->folder.get(), {tools::kMkdir, "-p", "."});
    for (;;) {
        const std::string next = at->name.substr(0, at->name.find('/'));
        bool made = runCommandIn(at->folder.get(), {tools::kMkdir, "-p", safepath::commandName(next)});
        auto after = pinned(safepath::openExistingPart(path));
        if (!made || !after || after->name == at->name)
            return false;
        if (after->name.empty())
            return true;
        at = std::move(after);
    }
}

bool CommandRunner::removeTree(const std::string& path) {
    auto at = pinnedParent(path);
    return at && runCommandIn(at->folder.get(), {tools::kRm, "-rf", safepath::commandName(at->name)});
}

// Owner and mode change the path itself: a link at the path never passes the change on to what it
// points to (the helper runs as root inside folders the user can write).
bool CommandRunner::chmod(const std::string& path, const std::string& mode) {
    auto at = pinParent(path);
    return at && chmod(*at, mode);
}

bool CommandRunner::chown(const std::string& path, const std::string& owner) {
    auto at = pinParent(path);
    return at && chown(*at, owner);
}

std::optional<safepath::Resolved> CommandRunner::pinParent(const std::string& path) {
    // Nothing runs for a missing parent: no earlier command's words may stand for it.
    lastErrorOutput_.clear();
    return pinnedParent(path);
}

bool CommandRunner::chmod(const safepath::Resolved& at, const std::string& mode) {
    return runCommandIn(at.folder.get(),
                        {paths::resolveToolPath(tools::kChmod), "-h", mode, safepath::commandName(at.name)});
}

// The tool starts in the deepest folder of the destination that exists and makes the rest itself,
// without following links ("." when the whole destination exists).
bool MacCommandRunner::unzip(const std::string& zipFile, const std::string& destination) {
    auto at = pinned(safepath::openExistingPart(paths::absolute(destination)));
    if (!at)
        return false;
    const std::string target = at->name.empty() ? std::string(".") : safepath::commandName(at->name);
    return runCommandIn(at->folder.get(), {paths::resolveToolPath(tools::kDitto), "-x", "-k",
                                           "--sequesterRsrc", paths::absolute(zipFile), target});
}

bool MacCommandRunner::chown(const safepath::Resolved& at, const std::string& owner) {
    return runCommandIn(at.folder.get(),
                        {paths::resolveToolPath(tools::kChown), "-h", owner, safepath::commandName(at.name)});
}

} // namespace tarnhold
