// The trampoline program itself, driven over its socket as the authorization layer drives it.
#include "compat/Trampoline.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tr = compat::trampoline;

namespace {

// The trampoline is expected beside the test program: for "/build/tests" the result is "/build/"
// plus its name. readlink writes no terminating zero, so the string is built from the returned
// length.
std::string trampolineExe() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    std::string self(buf, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + tr::kProgramName;
}

class Trampoline : public ::testing::Test {
protected:
    void SetUp() override {
        // SOCK_SEQPACKET keeps message bounds, so one send is one request. Both ends close on
        // exec, but the copies dup2 makes do not, which leaves the child just descriptors 0 and 1.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(sv[1], 0);
            ::dup2(sv[1], 1);
            std::string exe = trampolineExe();
            ::execl(exe.c_str(), exe.c_str(), nullptr);
            ::_exit(99);
        }
        ::close(sv[1]);
        // The parent has closed its copy of the child's end, so a child that dies early gives end
        // of file here instead of an endless wait.
        ASSERT_TRUE(tr::receiveReady(sv[0]));
    }
    // The socket is closed before the wait, because its closing is what makes the trampoline end.
    // After endAndWait both values are -1 and nothing is done twice.
    void TearDown() override {
        if (sv[0] >= 0)
            ::close(sv[0]);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    // The tool's output, or "errno N" when it was not started.
    std::string start(const std::vector<std::string>& command) {
        int io[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, io);
        // The test's copy of io[1] is closed after this; while it stayed open, the read loop would
        // never see the end of the tool's output.
        EXPECT_TRUE(tr::sendRequest(sv[0], command, io[1]));
        ::close(io[1]);
        // The answer comes before the output: 0 when the tool was started, otherwise an errno, and
        // then the loop reads nothing.
        int error = tr::receiveAnswer(sv[0]);
        std::string out;
        char buf[256];
        for (ssize_t n; error == 0 && (n = ::read(io[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        ::close(io[0]);
        return error == 0 ? out : "errno " + std::to_string(error);
    }
    // Returns the exit status, or -1 when a signal ended the trampoline.
    int endAndWait() {
        ::close(sv[0]);
        sv[0] = -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int sv[2] = {-1, -1};
    pid_t pid = -1;
};

TEST_F(Trampoline, StartsToolsOnThePassedDescriptorUntilItsSocketCloses) {
    // For sh -c, the first argument after the script is $0, so "x" and "y" show that the arguments
    // arrive whole and in order.
    EXPECT_EQ(start({"/bin/sh", "-c", "echo \"$0 $1\"; pwd; env | grep -v ^PWD=", "x", "y"}),
              "x y\n/\nPATH=/usr/sbin:/usr/bin:/sbin:/bin\n");
    // Only the standard descriptors reach the tool: not the trampoline's socket.
    EXPECT_EQ(
        start({"/bin/sh", "-c", "for f in 0 1 2 3 4 5 6 7 8 9; do [ -e /proc/$$/fd/$f ] && echo $f; done"}),
        "0\n1\n2\n");
    // A tool that cannot be started is reported as its errno, and the trampoline still ends with 0
    // afterwards.
    EXPECT_EQ(start({"/nonexistent"}), "errno " + std::to_string(ENOENT));
    EXPECT_EQ(endAndWait(), 0);
}

TEST_F(Trampoline, RefusesMalformedRequestsAndGoesOn) {
    // Sends the bytes with no descriptor attached, which sendRequest always adds.
    auto sendRaw = [&](const std::string& body) {
        ASSERT_EQ(::send(sv[0], body.data(), body.size(), 0), (ssize_t)body.size());
        EXPECT_EQ(tr::receiveAnswer(sv[0]), EINVAL);
    };
    // The length 10 counts the zero after the nine characters of the path; the next line sends 9
    // and so leaves it off.
    sendRaw(std::string("/bin/echo\0", 10));                           // no descriptor
    sendRaw(std::string("/bin/echo", 9));                              // not terminated
    EXPECT_EQ(start({"bin/echo"}), "errno " + std::to_string(EINVAL)); // relative
    // The slash puts the body one byte over the bound.
    sendRaw("/" + std::string(tr::kMaxRequest, 'a'));                  // over the bound
    // After four refused requests the same process must still start a tool.
    EXPECT_EQ(start({"/bin/echo", "fine"}), "fine\n");
    EXPECT_EQ(endAndWait(), 0);
}

TEST(TrampolineProgram, RefusesToRunWithoutItsSocket) {
    // Started without a socket, the program must end by itself with status 2 and write nothing.
    auto r = support::run({trampolineExe()}, "request");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

} // namespace
