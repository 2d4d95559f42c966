// Every program of the installer makes itself non-dumpable first: another process of the same user
// can neither trace it nor read its memory, whatever it does later.

#include "compat/Trampoline.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// How a program is held waiting, so that it can be looked at while it runs.
enum class Hold {
    OpenInput,  // it reads its standard input, which stays open and empty
    OwnSocket,  // the trampoline's socket as standard input and output
    FullOutput, // its standard output is a pipe that is already full
    FullError,  // its error output is a pipe that is already full
};

struct Program {
    const char* name;
    std::vector<std::string> (*argv)();
    Hold hold;
};
void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

// The process state letter from /proc/<pid>/stat; 0 when it is not there.
char stateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : 0;
}

// Waits until the process's /proc entries belong to root while it still runs (an ended process's
// entries belong to root too).
bool becomesRootOwned(pid_t pid) {
    const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat st {};
        bool root = ::stat(mem.c_str(), &st) == 0 && st.st_uid == 0;
        char state = stateOf(pid);
        if (state == 'Z' || state == 0)
            return false;
        if (root)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class NotDumpable : public ::testing::TestWithParam<Program> {};

TEST_P(NotDumpable, FromTheStartForAProcessOfTheSameUser) {
    RERUN_TEST_AS(support::asNobody(), "");
    ASSERT_NE(::geteuid(), 0u);
    int held[2];
    if (GetParam().hold == Hold::OwnSocket)
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, held), 0);
    else
        ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
    if (GetParam().hold == Hold::FullOutput || GetParam().hold == Hold::FullError) {
        ::fcntl(held[1], F_SETFL, O_NONBLOCK);
        std::string block(4096, 'x');
        while (::write(held[1], block.data(), block.size()) > 0) {
        }
        ::fcntl(held[1], F_SETFL, 0);
    }
    std::vector<std::string> argv = GetParam().argv();
    pid_t pid = ::fork();
    if (pid == 0) {
        switch (GetParam().hold) {
        case Hold::OpenInput:
            ::dup2(held[0], 0);
            break;
        case Hold::OwnSocket:
            ::dup2(held[1], 0);
            ::dup2(held[1], 1);
            break;
        case Hold::FullOutput:
            ::dup2(held[1], 1);
            break;
        case Hold::FullError:
            ::dup2(held[1], 2);
            break;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);

    EXPECT_TRUE(becomesRootOwned(pid)) << argv[0];
    errno = 0;
    EXPECT_EQ(::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(stateOf(pid), 'Z') << "it was looked at while it ran";

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(held[0]);
    ::close(held[1]);
}

INSTANTIATE_TEST_SUITE_P(
    , NotDumpable,
    ::testing::Values(
        Program{"Interface", [] { return std::vector<std::string>{support::installerExe()}; },
                Hold::OpenInput},
        Program{"Helper",
                [] {
                    return std::vector<std::string>{support::installerExe(), "-helper"};
                },
                Hold::OpenInput},
        Program{"Trampoline",
                [] {
                    return std::vector<std::string>{support::bundleMacOSDir() + "/" +
                                                    compat::trampoline::kProgramName};
                },
                Hold::OwnSocket},
        // Without arguments it prints its usage line as it ends, into the full pipe.
        Program{"Regpurge",
                [] { return std::vector<std::string>{support::bundleResourcesDir() + "/regpurge"}; },
                Hold::FullOutput},
        // The tools the helper starts, each held by the message it writes as it refuses.
        Program{"Ditto", [] { return std::vector<std::string>{support::bundleMacOSDir() + "/ditto"}; },
                Hold::FullError},
        Program{"Chown",
                [] {
                    return std::vector<std::string>{support::bundleMacOSDir() + "/chown", "-h", "nobody",
                                                    "/nonexistent/entry"};
                },
                Hold::FullError},
        Program{"Chmod",
                [] {
                    return std::vector<std::string>{support::bundleMacOSDir() + "/chmod", "-h", "u+q",
                                                    "/nonexistent/entry"};
                },
                Hold::FullError}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
