#include "engine/base/Errors.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/ProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnhold {

namespace {

// Keeps fd out of 0..2, where the child's own standard streams are put.
int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

// Pipe ends are close-on-exec, so a child never inherits another child's pipes.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0 || (fds[0] = aboveStandardStreams(fds[0])) < 0 ||
            (fds[1] = aboveStandardStreams(fds[1])) < 0)
            throw IoError(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    int take(int end) {
        int fd = fds[end];
        fds[end] = -1;
        return fd;
    }
};

// Opened once for the whole process: a discarded stream costs the child one dup2, not an open.
int nullDevice() {
    static const int fd = aboveStandardStreams(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (fd < 0)
        throw IoError(std::string("cannot open /dev/null: ") + std::strerror(errno));
    return fd;
}

// What the child needs, made before it starts: between the clone and the exec it shares the
// caller's memory and may only make system calls.
struct ChildPlan {
    const char* path;
    char* const* argv;
    int streams[3];
    int workingFolder;
    const struct rlimit* dataLimit;
    bool endWithParent;
    pid_t parent;
    sigset_t callerMask;
    int error; // set by the child when it fails before or at the exec
};

int childMain(void* arg) {
    auto* plan = static_cast<ChildPlan*>(arg);
    // A handler of the caller must never run here, in its memory; SIGPIPE, which the installer
    // ignores to see failed writes, is the default again for the child.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action;
        if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &action) != 0)
            continue;
        if (action.sa_handler == SIG_DFL || (action.sa_handler == SIG_IGN && sig != SIGPIPE))
            continue;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
        ::sigaction(sig, &action, nullptr);
    }
    // The signal is asked for first, then the parent checked: one that ended before the request
    // would never send it.
    if (plan->endWithParent) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            plan->error = errno;
        else if (::getppid() != plan->parent)
            plan->error = ESRCH;
        if (plan->error != 0)
            ::_exit(127);
    }
    if ((plan->dataLimit && ::setrlimit(RLIMIT_DATA, plan->dataLimit) != 0) ||
        (plan->workingFolder >= 0 && ::fchdir(plan->workingFolder) != 0)) {
        plan->error = errno;
        ::_exit(127);
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (::dup2(plan->streams[fd], fd) < 0) {
            plan->error = errno;
            ::_exit(127);
        }
    }
    ::sigprocmask(SIG_SETMASK, &plan->callerMask, nullptr);
    ::execve(plan->path, plan->argv, environ);
    plan->error = errno;
    ::_exit(127);
}

// Starts the child in the caller's memory, as posix_spawn does, with the caller stopped until the
// exec: no copy of the caller's pages, and the exec's failure is known when this returns.
pid_t spawn(ChildPlan& plan) {
    constexpr size_t kStackSize = 64 * 1024;
    alignas(64) char stack[kStackSize];
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &plan.callerMask);
    plan.parent = ::getpid();
    plan.error = 0;
    pid_t pid = ::clone(childMain, stack + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &plan.callerMask, nullptr);
    if (pid < 0)
        return -cloneError;
    if (plan.error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -plan.error;
    }
    return pid;
}

} // namespace

std::unique_ptr<Process> PlainProcessLauncher::startProcess(const Command& command,
                                                            const LaunchOptions& options) {
    if (command.empty())
        throw IoError("empty command");
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const auto& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    ChildPlan plan;
    plan.path = argv[0];
    plan.argv = argv.data();
    plan.workingFolder = options.workingFolder;
    plan.endWithParent = options.endWithParent;
    const auto& dataLimit = originalDataLimit();
    plan.dataLimit = dataLimit ? &*dataLimit : nullptr;
    std::unique_ptr<Pipe> in, out, err;
    if (options.discardStreams) {
        plan.streams[0] = plan.streams[1] = plan.streams[2] = nullDevice();
        if (options.keepErrorOutput) {
            err = std::make_unique<Pipe>();
            plan.streams[2] = err->fds[1];
        }
    } else {
        in = std::make_unique<Pipe>();
        out = std::make_unique<Pipe>();
        err = std::make_unique<Pipe>();
        plan.streams[0] = in->fds[0];
        plan.streams[1] = out->fds[1];
        plan.streams[2] = err->fds[1];
    }
    pid_t pid = spawn(plan);
    if (pid < 0)
        throw IoError("Cannot run program \"" + command[0] + "\": " + std::strerror(-pid));
    if (options.discardStreams)
        return std::make_unique<ChildProcess>(command[0], pid, -1, -1, err ? err->take(0) : -1);
    return std::make_unique<ChildProcess>(command[0], pid, in->take(1), out->take(0), err->take(0));
}

} // namespace tarnhold
