#include "engine/runner/CommandRunner.h"

#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"

namespace tarnhold {

namespace tools = compat::tools;

std::unique_ptr<CommandRunner> CommandRunner::forLauncher(std::shared_ptr<ProcessLauncher> launcher) {
    return std::make_unique<MacCommandRunner>(std::move(launcher));
}

const std::shared_ptr<ProcessLauncher>& CommandRunner::plainLauncher() {
    static const std::shared_ptr<ProcessLauncher> launcher = std::make_shared<PlainProcessLauncher>();
    return launcher;
}

bool CommandRunner::runCommand(const Command& command) {
    try {
        auto process = launcher_->startProcess(command, LaunchOptions{.discardStreams = true});
        return process->waitForExit() == 0;
    } catch (const std::exception& e) {
        printTrace(e);
        return false;
    }
}

bool CommandRunner::mkdir(const std::string& folder) {
    return runCommand({tools::kMkdir, paths::absolute(folder)});
}

bool CommandRunner::mkdirs(const std::string& folder) {
    return runCommand({tools::kMkdir, "-p", paths::absolute(folder)});
}

bool CommandRunner::removeTree(const std::string& path) {
    return runCommand({tools::kRm, "-rf", paths::absolute(path)});
}

// Owner and mode change the path itself: a link at the path never passes the change on to what it
// points to (the helper runs as root inside folders the user can write).
bool CommandRunner::chmod(const std::string& path, const std::string& mode) {
    return runCommand({paths::resolveToolPath(tools::kChmod), "-h", mode, paths::absolute(path)});
}

bool MacCommandRunner::unzip(const std::string& zipFile, const std::string& destination) {
    return runCommand({paths::resolveToolPath(tools::kDitto), "-x", "-k", "--sequesterRsrc",
                       paths::absolute(zipFile), paths::absolute(destination)});
}

bool MacCommandRunner::chown(const std::string& path, const std::string& owner) {
    return runCommand({tools::kChown, "-h", owner, paths::absolute(path)});
}

} // namespace tarnhold
