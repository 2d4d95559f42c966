#pragma once
// Starting programs: the command is the program's absolute path, then its arguments, each element
// reaching the program as one argument as it stands. No shell is involved.

#include "engine/base/Process.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnhold {

using Command = std::vector<std::string>;

struct LaunchOptions {
    // No input, and both outputs thrown away: for commands whose output nobody reads, so that they
    // can never block on a full pipe.
    bool discardStreams = false;
    // With discardStreams: the error output is a pipe all the same (errorStream), for a caller that
    // keeps what a command says when it fails.
    bool keepErrorOutput = false;
    // An open folder handle that becomes the program's working folder; -1 keeps the caller's.
    int workingFolder = -1;
    // The child is killed when the thread that starts it ends: only for a caller whose thread
    // outlives the child (the helper's main thread waiting for its commands), never from a worker.
    bool endWithParent = false;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // The running process, or an IoError when the program cannot be started.
    virtual std::unique_ptr<Process> startProcess(const Command& command,
                                                  const LaunchOptions& options = {}) = 0;
};

// An ordinary child process with the environment, working folder and rights of the caller, and the
// data limit the process was started with; its standard input, output and error output are pipes
// to the caller unless discarded.
class PlainProcessLauncher : public ProcessLauncher {
public:
    std::unique_ptr<Process> startProcess(const Command& command, const LaunchOptions& options = {}) override;
};

} // namespace tarnhold
