#include "engine/extract/RemoveOnSignal.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tarnhold::removeonsignal {

namespace {

// Filled before it is armed and never changed while armed, so a handler reads a whole path.
char armedPath[PATH_MAX];
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void handle(int signal) {
    if (armed.load())
        ::unlink(armedPath);
    // The handler was reset on entry and the signal is not blocked in it (SA_RESETHAND, SA_NODEFER):
    // raised again, it ends the process with the status the sender expects.
    ::raise(signal);
}

} // namespace

void arm(const std::string& path) {
    armed.store(false);
    if (path.size() >= sizeof armedPath)
        return;
    std::memcpy(armedPath, path.c_str(), path.size() + 1);
    armed.store(true);
}

void disarm() {
    armed.store(false);
}

void installHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handle;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        // A signal the starter chose to ignore (nohup) stays ignored.
        struct sigaction current;
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace tarnhold::removeonsignal
