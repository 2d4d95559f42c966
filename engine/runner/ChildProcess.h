#pragma once
// An ordinary child process started by PlainProcessLauncher.

#include "engine/base/Process.h"

#include <string>
#include <sys/types.h>

namespace tarnhold {

class ChildProcess : public Process {
public:
    // Takes ownership of the three pipe ends (-1 for a stream that was discarded).
    ChildProcess(std::string name, pid_t pid, int stdinFd, int stdoutFd, int stderrFd);
    ~ChildProcess() override;
    OutputStream& outputStream() override { return stdin_; }
    InputStream& inputStream() override { return stdout_; }
    InputStream& errorStream() override { return stderr_; }
    int waitForExit() override;
    void destroy() override;
    std::string toString() const override { return name_; }
    pid_t pid() const { return pid_; }

private:
    std::string name_;
    pid_t pid_;
    bool reaped_ = false;
    int status_ = -1;
    FdOutputStream stdin_;
    FdInputStream stdout_;
    FdInputStream stderr_;
};

} // namespace tarnhold
