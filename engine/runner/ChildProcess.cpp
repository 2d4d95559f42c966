#include "engine/runner/ChildProcess.h"

#include "engine/base/Errors.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace tarnhold {

ChildProcess::ChildProcess(std::string name, pid_t pid, int stdinFd, int stdoutFd, int stderrFd)
    : name_(std::move(name)), pid_(pid), stdin_(stdinFd), stdout_(stdoutFd), stderr_(stderrFd) {}

ChildProcess::~ChildProcess() {
    // A child still running is left to itself and reaped whenever it ends, so no zombie stays.
    if (reaped_ || ::waitpid(pid_, nullptr, WNOHANG) != 0)
        return;
    std::thread([pid = pid_] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int ChildProcess::waitForExit() {
    if (reaped_)
        return status_;
    int status = 0;
    for (;;) {
        if (::waitpid(pid_, &status, 0) == pid_)
            break;
        if (errno != EINTR)
            throw IoError("waiting for " + name_ + " failed");
    }
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

void ChildProcess::destroy() {
    if (!reaped_)
        ::kill(pid_, SIGKILL);
}

} // namespace tarnhold
