#pragma once
// The one place where the steps' system commands are built and run. Every operation answers true
// when its command ran and exited with status 0; the steps judge the effect in verify instead.
// The operations that change a path resolve it first (engine/base/SafePath.h) and act on what was
// pinned; a path that cannot be resolved safely throws UnsafePathError and runs nothing.

#include "engine/base/SafePath.h"
#include "engine/runner/ProcessLauncher.h"

#include <memory>
#include <optional>
#include <string>

namespace tarnhold {

class CommandRunner {
public:
    explicit CommandRunner(std::shared_ptr<ProcessLauncher> launcher) : launcher_(std::move(launcher)) {}
    virtual ~CommandRunner() = default;

    // The only kind of runner the system makes: a MacCommandRunner over the launcher.
    static std::unique_ptr<CommandRunner> forLauncher(std::shared_ptr<ProcessLauncher> launcher);
    // The process-wide plain launcher.
    static const std::shared_ptr<ProcessLauncher>& plainLauncher();

    // Runs the command with no input and its standard output discarded, and waits for it.
    bool runCommand(const Command& command);
    // The end (at most kErrorOutputKept bytes) of what the last command wrote to its error output,
    // without the trailing line end; empty when it wrote nothing or could not be started.
    const std::string& lastErrorOutput() const { return lastErrorOutput_; }
    static constexpr size_t kErrorOutputKept = 4096;
    bool mkdir(const std::string& folder);
    bool mkdirs(const std::string& folder);
    bool removeTree(const std::string& path);
    virtual bool unzip(const std::string& zipFile, const std::string& destination) = 0;
    bool chown(const std::string& path, const std::string& owner);
    bool chmod(const std::string& path, const std::string& mode);

    // For a step that changes one path twice: its parent pinned once (empty when the parent is
    // missing, as the commands would have failed; UnsafePathError as above), then the changes on it.
    std::optional<safepath::Resolved> pinParent(const std::string& path);
    virtual bool chown(const safepath::Resolved& at, const std::string& owner) = 0;
    bool chmod(const safepath::Resolved& at, const std::string& mode);

protected:
    // runCommand with an open folder as the command's working folder (-1: the caller's).
    bool runCommandIn(int workingFolder, const Command& command);

private:
    void keepErrorOutput(InputStream& errors);

    std::shared_ptr<ProcessLauncher> launcher_;
    std::string lastErrorOutput_;
};

class MacCommandRunner : public CommandRunner {
public:
    using CommandRunner::CommandRunner;
    bool unzip(const std::string& zipFile, const std::string& destination) override;
    using CommandRunner::chown;
    bool chown(const safepath::Resolved& at, const std::string& owner) override;
};

} // namespace tarnhold
