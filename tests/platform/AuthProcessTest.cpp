#include "platform/AuthProcess.h"

#include "engine/base/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using tarnhold::AuthProcess;

namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// An AuthProcess over one end of a real socket pair, as the privileged start makes it; the test
// plays the program on the other end.
class AuthProcessChannel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        process = std::make_unique<AuthProcess>("/opt/tool", sv[0], sv[0]);
    }
    void TearDown() override {
        process.reset();
        if (sv[1] >= 0)
            ::close(sv[1]);
    }
    std::string peerRead() {
        char buf[64];
        ssize_t n = ::read(sv[1], buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    void peerWrite(const std::string& s) { ASSERT_EQ(::write(sv[1], s.data(), s.size()), (ssize_t)s.size()); }
    void closePeer() {
        ::close(sv[1]);
        sv[1] = -1;
    }

    int sv[2] = {-1, -1};
    std::unique_ptr<AuthProcess> process;
};

template <typename F> std::string ioErrorOf(F f) {
    try {
        f();
    } catch (const tarnhold::IoError& e) {
        return e.what();
    }
    return "(no IoError)";
}

TEST_F(AuthProcessChannel, DataFlowsBothWaysOverTheOneDescriptor) {
    process->outputStream().write(std::string("steps"));
    process->outputStream().write(0x14D); // the low 8 bits: 'M'
    EXPECT_EQ(peerRead(), "stepsM");
    peerWrite("\xffok");
    EXPECT_EQ(process->inputStream().read(), 0xff); // unsigned, not -1
    uint8_t buf[16] = {};
    // A short read returns what is there and does not wait for the rest.
    EXPECT_EQ(process->inputStream().read(buf, 3, sizeof buf - 3), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 3), 2), "ok");
    EXPECT_EQ(process->toString(), "/opt/tool");
}

TEST_F(AuthProcessChannel, EndOfStreamIsMinusOneForBothReads) {
    closePeer();
    uint8_t buf[4];
    EXPECT_EQ(process->inputStream().read(buf, 0, 4), -1);
    EXPECT_EQ(process->inputStream().read(), -1);
}

TEST_F(AuthProcessChannel, WriteAfterThePeerIsGoneIsAnErrnoError) {
    closePeer();
    // The installer ignores SIGPIPE, so a helper that is gone shows as EPIPE.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    EXPECT_EQ(ioErrorOf([&] { process->outputStream().write(std::string("x")); }),
              "Errno: " + std::to_string(EPIPE));
    ::sigaction(SIGPIPE, &old, nullptr);
    // A failed write leaves the stream open.
    EXPECT_TRUE(isOpen(sv[0]));
}

TEST_F(AuthProcessChannel, ShortWriteIsErrnoZero) {
    ::fcntl(sv[0], F_SETFL, O_NONBLOCK);
    std::vector<uint8_t> big(8 << 20, 'x'); // more than the socket buffer takes at once
    EXPECT_EQ(AuthProcess::write(sv[0], big.data(), 0, static_cast<int>(big.size())), 0);
    EXPECT_EQ(ioErrorOf([&] { process->outputStream().write(big.data(), 0, static_cast<int>(big.size())); }),
              "Errno: " + std::to_string(EAGAIN)); // the buffer is full now: a plain failure
}

struct CloseOrder {
    const char* name;
    bool inputFirst;
};
void PrintTo(const CloseOrder& c, std::ostream* os) {
    *os << c.name;
}

class AuthProcessCloseOrder : public AuthProcessChannel, public ::testing::WithParamInterface<CloseOrder> {};

TEST_P(AuthProcessCloseOrder, SecondStreamClosesTheSharedDescriptor) {
    auto& in = process->inputStream();
    auto& out = process->outputStream();
    auto closeFirst = [&] { GetParam().inputFirst ? in.close() : out.close(); };
    auto closeSecond = [&] { GetParam().inputFirst ? out.close() : in.close(); };

    closeFirst();
    EXPECT_TRUE(isOpen(sv[0]));
    closeFirst(); // a second close of the same stream does nothing
    EXPECT_TRUE(isOpen(sv[0]));
    uint8_t buf[1];
    if (GetParam().inputFirst) {
        EXPECT_EQ(ioErrorOf([&] { in.read(buf, 0, 1); }), "Closed");
        EXPECT_EQ(ioErrorOf([&] { in.read(); }), "Closed");
        out.write('w');
        EXPECT_EQ(peerRead(), "w");
    } else {
        EXPECT_EQ(ioErrorOf([&] { out.write('w'); }), "Closed");
        peerWrite("r");
        EXPECT_EQ(in.read(), 'r');
    }

    closeSecond();
    EXPECT_FALSE(isOpen(sv[0]));
    EXPECT_EQ(ioErrorOf([&] { in.read(); }), "Closed");
    EXPECT_EQ(ioErrorOf([&] { out.write('w'); }), "Closed");
    closeSecond();
}

INSTANTIATE_TEST_SUITE_P(, AuthProcessCloseOrder,
                         ::testing::Values(CloseOrder{"InputFirst", true}, CloseOrder{"OutputFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthProcessChannel, DestructionClosesTheDescriptorOnce) {
    process.reset();
    EXPECT_FALSE(isOpen(sv[0]));
}

TEST_F(AuthProcessChannel, FailedLastCloseIsReportedAndStaysClosed) {
    ::close(sv[0]); // someone else closed it: the last close gets EBADF
    process->inputStream().close();
    EXPECT_EQ(ioErrorOf([&] { process->outputStream().close(); }), "Errno: " + std::to_string(EBADF));
    EXPECT_EQ(ioErrorOf([&] { process->outputStream().write('x'); }), "Closed");
    process->outputStream().close(); // already closed: nothing
}

TEST_F(AuthProcessChannel, ErrorStreamWaitingAndDestroyingAlwaysFail) {
    for (int round = 0; round < 2; ++round) {
        struct {
            std::function<void()> call;
            const char* message;
        } cases[] = {{[&] { process->errorStream(); }, "No stderr stream"},
                     {[&] { process->waitForExit(); }, "No waiting"},
                     {[&] { process->destroy(); }, "Can't destroy"}};
        for (auto& c : cases) {
            try {
                c.call();
                ADD_FAILURE() << c.message << ": no error";
            } catch (const tarnhold::InvalidArgumentError& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
    // Nothing changed: the channel still works.
    process->outputStream().write('x');
    EXPECT_EQ(peerRead(), "x");
}

TEST(AuthProcessDescriptorCalls, AnswerWithCountsOrNegatedErrorNumbers) {
    uint8_t buf[4] = {};
    EXPECT_EQ(AuthProcess::read(0, nullptr, 0, 1), -22);
    EXPECT_EQ(AuthProcess::write(1, nullptr, 0, 1), -22);
    EXPECT_EQ(AuthProcess::close(-1), 22);
    EXPECT_EQ(AuthProcess::read(-1, buf, 0, 1), -EBADF);
    EXPECT_EQ(AuthProcess::write(-1, buf, 0, 1), -EBADF);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    EXPECT_EQ(AuthProcess::write(p[1], reinterpret_cast<const uint8_t*>("abcd"), 1, 2),
              2); // a pipe: plain write
    EXPECT_EQ(AuthProcess::read(p[0], buf, 0, 4), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "bc");
    EXPECT_EQ(AuthProcess::close(p[1]), 0);
    EXPECT_EQ(AuthProcess::read(p[0], buf, 0, 4), 0);
    EXPECT_EQ(AuthProcess::close(p[0]), 0);
    EXPECT_EQ(AuthProcess::close(p[0]), EBADF);
}

} // namespace
