// The Installer executable: prepares the process, then hands the argument vector to the logic entry.

#include "engine/base/Errors.h"
#include "engine/base/ProcessGlobals.h"
#include "launcher/InstallerEntry.h"

#include <csignal>
#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr rlim_t kHelperMemoryCap = 256ull * 1024 * 1024;

void raiseOpenFilesLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit); // failure ignored: the old limit stays
    }
}

// The helper's working memory: the data segment and every private writable mapping, so an
// allocation beyond the cap fails inside the helper, which then ends with 255. The cap is for the
// helper's own logic: the commands it starts get back the limit it was started with.
void capHelperMemory() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_DATA, &limit) == 0) {
        tarnhold::setOriginalDataLimit(limit);
        limit.rlim_cur = kHelperMemoryCap;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kHelperMemoryCap)
            limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_DATA, &limit);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: no other process of the user may take this one over (ptrace,
    // /proc/<pid>/mem, pidfd_getfd) and with it the administrator rights it may come to hold, and a
    // crash leaves no core dump.
    ::prctl(PR_SET_DUMPABLE, 0);
    // A reader that went away must show as a failed write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    raiseOpenFilesLimit();
    std::vector<std::string> args;
    try {
        args.assign(argv, argv + argc);
        if (tarnhold::InstallerEntry::isHelperMode(args))
            capHelperMemory();
        std::string self = tarnhold::InstallerEntry::queryExecutablePath();
        if (!self.empty() && !args.empty())
            args[0] = self;
    } catch (const std::exception& e) {
        tarnhold::printTrace(e);
        return 255;
    }
    try {
        return tarnhold::InstallerEntry::main(args);
    } catch (...) {
        tarnhold::printCurrentException();
        return 255;
    }
}
