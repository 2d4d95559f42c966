#include "compat/Authorization.h"

#include "compat/ProcPidPath.h"
#include "compat/SystemTools.h"
#include "compat/ToolStart.h"
#include "compat/Trampoline.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace compat {

struct AuthorizationOpaqueRef {
    std::mutex lock; // one request at a time over the trampoline's socket
    bool granted = false;
    bool direct = false; // already root: tools start without the trampoline
    int channel = -1;    // our end of the trampoline's socket
    pid_t trampoline = -1;
};

namespace {

// pkexec's exit statuses when it started nothing.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

std::string trampolinePath() {
    char buffer[4096];
    int n = proc_pidpath(::getpid(), buffer, sizeof buffer);
    if (n <= 0)
        return {};
    std::string self(buffer, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + trampoline::kProgramName;
}

int waitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void endTrampoline(AuthorizationRef ref) {
    if (ref->channel >= 0)
        ::close(ref->channel); // the trampoline ends at the end of its socket
    if (ref->trampoline > 0)
        waitForChild(ref->trampoline);
    ref->channel = -1;
    ref->trampoline = -1;
    ref->granted = false;
}

// A trampoline whose socket has closed or whose process has ended holds no rights any more.
bool trampolineGone(AuthorizationRef ref) {
    // Between requests the trampoline sends nothing: anything to read is its end of the socket.
    pollfd p{ref->channel, POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    if (n != 0 || ref->trampoline <= 0)
        return true;
    int status;
    pid_t r = ::waitpid(ref->trampoline, &status, WNOHANG);
    if (r == 0)
        return false;
    ref->trampoline = -1; // reaped here, or by someone else
    return true;
}

// The process tracing a thread of this one: 0 for none, -1 when that cannot be told.
pid_t tracerOfAnyThread() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    pid_t tracer = 0;
    while (dirent* e = ::readdir(tasks)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
        if (!status)
            continue; // a thread that has just ended
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("TracerPid:", 0) == 0) {
                tracer = static_cast<pid_t>(std::strtol(line.c_str() + 10, nullptr, 10));
                break;
            }
        }
        if (tracer != 0)
            break;
    }
    ::closedir(tasks);
    return tracer;
}

// pkexec asks the user, then becomes the trampoline; its parent (this process) is the subject that
// polkit judges, so it is started directly, never through a shell.
OSStatus startTrampoline(AuthorizationRef ref) {
    std::string path = trampolinePath();
    if (path.empty() || ::access(path.c_str(), X_OK) != 0)
        return errAuthorizationInternal;
    // Another process of the same user could otherwise copy the channel out of this one
    // (pidfd_getfd, ptrace) and start tools as root without being asked. main has done this
    // already; from here on no tracer can attach, so what the check below finds holds.
    if (::prctl(PR_SET_DUMPABLE, 0) != 0)
        return errAuthorizationInternal;
    // One that attached earlier, or that started us, would keep control over the rights.
    if (pid_t tracer = tracerOfAnyThread(); tracer != 0) {
        if (tracer > 0)
            std::fprintf(stderr, "Administrator rights refused: process %d traces the installer.\n",
                         static_cast<int>(tracer));
        else
            std::fputs("Administrator rights refused: cannot tell whether a process traces the installer.\n",
                       stderr);
        return errAuthorizationDenied;
    }
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) < 0)
        return errAuthorizationInternal;
    char name[] = "pkexec";
    char* const argv[] = {name, path.data(), nullptr};
    pid_t pid = startWithChannel(tools::kPkexec, argv, environ, sv[1], false);
    ::close(sv[1]);
    if (pid < 0) {
        ::close(sv[0]);
        return errAuthorizationInternal;
    }
    if (trampoline::receiveReady(sv[0])) {
        ref->channel = sv[0];
        ref->trampoline = pid;
        ref->granted = true;
        return errAuthorizationSuccess;
    }
    ::close(sv[0]);
    switch (waitForChild(pid)) {
    case kPkexecDismissed:
        return errAuthorizationCanceled;
    case kPkexecNotAuthorized:
        return errAuthorizationDenied;
    default:
        return errAuthorizationInternal;
    }
}

OSStatus grant(AuthorizationRef ref, AuthorizationFlags flags) {
    // A trampoline that died took the rights with it: this request asks again, as the first did.
    if (ref->granted && !ref->direct && trampolineGone(ref))
        endTrampoline(ref);
    if (ref->granted)
        return errAuthorizationSuccess;
    if (!(flags & kAuthorizationFlagExtendRights))
        return errAuthorizationDenied;
    if (::geteuid() == 0) {
        ref->granted = ref->direct = true;
        return errAuthorizationSuccess;
    }
    if (!(flags & kAuthorizationFlagInteractionAllowed))
        return errAuthorizationInteractionNotAllowed;
    return startTrampoline(ref);
}

bool validSet(const AuthorizationItemSet* set) {
    if (!set || set->count == 0)
        return true;
    if (!set->items)
        return false;
    for (uint32_t i = 0; i < set->count; ++i) {
        if (!set->items[i].name)
            return false;
    }
    return true;
}

// Starts the tool through the trampoline; 0, the start's errno, or -1 when the trampoline is gone.
int startThroughTrampoline(AuthorizationRef ref, const std::vector<std::string>& command, int channel) {
    size_t size = 0;
    for (const auto& element : command)
        size += element.size() + 1;
    if (size > trampoline::kMaxRequest)
        return E2BIG;
    if (!trampoline::sendRequest(ref->channel, command, channel))
        return -1;
    return trampoline::receiveAnswer(ref->channel);
}

} // namespace

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization) try {
    if (!authorization)
        return errAuthorizationInvalidPointer;
    if (!validSet(rights) || !validSet(environment))
        return errAuthorizationInvalidSet;
    auto* ref = new AuthorizationOpaqueRef;
    if (rights && rights->count > 0) {
        OSStatus status = AuthorizationCopyRights(ref, rights, environment, flags, nullptr);
        if (status != errAuthorizationSuccess) {
            delete ref;
            return status;
        }
    }
    *authorization = ref;
    return errAuthorizationSuccess;
} catch (...) {
    // No memory, or the lock failed: the callers expect a status, never an exception.
    return errAuthorizationInternal;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags) {
    if (!authorization)
        return errAuthorizationInvalidRef;
    endTrampoline(authorization);
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights) try {
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (authorizedRights)
        return errAuthorizationInvalidPointer;
    if (!rights || !validSet(rights) || !validSet(environment))
        return errAuthorizationInvalidSet;
    if (rights->count == 0)
        return errAuthorizationSuccess;
    std::lock_guard<std::mutex> hold(authorization->lock);
    return grant(authorization, flags);
} catch (...) {
    return errAuthorizationInternal;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags, char* const* arguments,
                                            FILE** communicationsPipe) try {
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (!pathToTool || pathToTool[0] != '/')
        return errAuthorizationInvalidPointer;
    std::lock_guard<std::mutex> hold(authorization->lock);
    OSStatus status =
        grant(authorization, kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights);
    if (status != errAuthorizationSuccess)
        return status;

    std::vector<std::string> command{pathToTool};
    for (char* const* a = arguments; a && *a; ++a)
        command.emplace_back(*a);
    int io[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, io) < 0)
        return errAuthorizationInternal;

    int startError;
    if (authorization->direct) {
        std::vector<char*> argv;
        for (auto& element : command)
            argv.push_back(element.data());
        argv.push_back(nullptr);
        startError = -startWithChannel(argv[0], argv.data(), toolEnvironment(), io[1], true);
    } else {
        startError = startThroughTrampoline(authorization, command, io[1]);
    }
    ::close(io[1]);
    if (startError != 0) {
        ::close(io[0]);
        if (startError > 0)
            return errAuthorizationToolExecuteFailure;
        // The trampoline is gone: the rights went with it, and the next request asks again.
        endTrampoline(authorization);
        return errAuthorizationToolEnvironmentError;
    }
    if (!communicationsPipe) {
        ::close(io[0]);
        return errAuthorizationSuccess;
    }
    *communicationsPipe = ::fdopen(io[0], "r+");
    if (!*communicationsPipe) {
        ::close(io[0]);
        return errAuthorizationInternal;
    }
    return errAuthorizationSuccess;
} catch (...) {
    return errAuthorizationInternal;
}

} // namespace compat
