// privtramp: started through pkexec by the installer's authorization layer, with one end of a
// private SOCK_SEQPACKET socket pair as standard input and output. It serves only that socket:
// each request starts one tool, with a clean environment, on the descriptor that came with it.
// It ends when the installer's end of the socket closes.

#include "compat/ToolStart.h"
#include "compat/Trampoline.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChannel = 0;

bool isOurSocket(int fd) {
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

} // namespace

int main() {
    // First: it runs as root for a user's installer, and nothing of it may be read or dumped.
    ::prctl(PR_SET_DUMPABLE, 0);
    namespace tr = compat::trampoline;
    if (!isOurSocket(kChannel)) {
        std::fputs("privtramp: started by the installer only\n", stderr);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (!tr::sendReady(kChannel))
        return 1;
    for (;;) {
        std::vector<std::string> command;
        int descriptor = -1;
        int got = tr::receiveRequest(kChannel, command, descriptor);
        if (got == 0)
            return 0;
        if (got == -1)
            return 1;
        int error = EINVAL;
        if (got == 1) {
            std::vector<char*> argv;
            for (auto& element : command)
                argv.push_back(element.data());
            argv.push_back(nullptr);
            error =
                -compat::startWithChannel(argv[0], argv.data(), compat::toolEnvironment(), descriptor, true);
            ::close(descriptor);
        }
        if (!tr::sendAnswer(kChannel, error))
            return 1;
    }
}
