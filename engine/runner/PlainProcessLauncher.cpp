#include "engine/base/Errors.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/ProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace tarnhold {

namespace {

// Pipe ends are close-on-exec, so a child never inherits another child's pipes.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0)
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

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnActions() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The installer ignores SIGPIPE to see failed writes as errors; its children get the default.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnActions() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

} // namespace

std::unique_ptr<Process> PlainProcessLauncher::startProcess(const Command& command,
                                                            const LaunchOptions& options) {
    if (command.empty())
        throw IoError("empty command");
    std::vector<char*> argv;
    for (const auto& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnActions spawn;
    std::unique_ptr<Pipe> in, out, err;
    if (options.discardStreams) {
        posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);
    } else {
        in = std::make_unique<Pipe>();
        out = std::make_unique<Pipe>();
        err = std::make_unique<Pipe>();
        posix_spawn_file_actions_adddup2(&spawn.actions, in->fds[0], 0);
        posix_spawn_file_actions_adddup2(&spawn.actions, out->fds[1], 1);
        posix_spawn_file_actions_adddup2(&spawn.actions, err->fds[1], 2);
    }
    if (options.workingFolder >= 0)
        posix_spawn_file_actions_addfchdir_np(&spawn.actions, options.workingFolder);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, argv[0], &spawn.actions, &spawn.attributes, argv.data(), environ);
    if (rc != 0)
        throw IoError("Cannot run program \"" + command[0] + "\": " + std::strerror(rc));
    if (options.discardStreams)
        return std::make_unique<ChildProcess>(command[0], pid, -1, -1, -1);
    return std::make_unique<ChildProcess>(command[0], pid, in->take(1), out->take(0), err->take(0));
}

} // namespace tarnhold
