#include "compat/ToolStart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compat {

namespace {

void reportAndExit(int errorPipe) {
    int e = errno;
    (void)!::write(errorPipe, &e, sizeof e);
    ::_exit(127);
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void execTool(const char* path, char* const argv[], char* const envp[], int channel,
                           int errorPipe) {
    if (channel < 3) {
        channel = ::fcntl(channel, F_DUPFD, 3);
        if (channel < 0)
            reportAndExit(errorPipe);
    }
    if (::dup2(channel, 0) < 0 || ::dup2(channel, 1) < 0)
        reportAndExit(errorPipe);
    // Marked rather than closed, so the error pipe stays usable until the exec succeeds.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir("/") < 0)
        reportAndExit(errorPipe);
    ::execve(path, argv, envp);
    reportAndExit(errorPipe);
    ::_exit(127);
}

pid_t waitRetrying(pid_t pid, int* status) {
    pid_t r;
    while ((r = ::waitpid(pid, status, 0)) < 0 && errno == EINTR) {
    }
    return r;
}

} // namespace

pid_t startWithChannel(const char* path, char* const argv[], char* const envp[], int channel, bool detached) {
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) < 0)
        return -errno;
    pid_t child = ::fork();
    if (child < 0) {
        int e = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return -e;
    }
    if (child == 0) {
        ::close(errorPipe[0]);
        if (detached) {
            pid_t tool = ::fork();
            if (tool < 0)
                reportAndExit(errorPipe[1]);
            if (tool > 0)
                ::_exit(0);
        }
        execTool(path, argv, envp, channel, errorPipe[1]);
    }
    ::close(errorPipe[1]);
    if (detached)
        waitRetrying(child, nullptr);

    int startError = 0;
    ssize_t n;
    while ((n = ::read(errorPipe[0], &startError, sizeof startError)) < 0 && errno == EINTR) {
    }
    ::close(errorPipe[0]);
    if (n == static_cast<ssize_t>(sizeof startError)) {
        if (!detached)
            waitRetrying(child, nullptr);
        return -(startError > 0 ? startError : EIO);
    }
    return detached ? 0 : child;
}

char* const* toolEnvironment() {
    static char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    static char* const env[] = {path, nullptr};
    return env;
}

} // namespace compat
