#include "platform/PrivilegedExec.h"

#include "platform/AuthProcess.h"

#include "PkexecStandIn.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using support::PkexecStandIn;
using tarnhold::PrivilegedExec;
using tarnhold::Process;

namespace {

// Everything the program writes, up to the end of the stream.
std::string readAll(Process& p) {
    std::string all;
    uint8_t buf[256];
    for (int n; (n = p.inputStream().read(buf, 0, sizeof buf)) > 0;)
        all.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    return all;
}

std::string shellOver(Process& p, const std::string& script) {
    p.outputStream().write(script);
    return readAll(p);
}

std::string uid() {
    return std::to_string(::getuid());
}

// Fields that tell how the tool was started: arguments, user, environment, working folder.
const char* kReport = "echo \"$#:$*:$(id -u):$(env | grep -v '^PWD=' | tr '\\n' ' '):$(pwd)\"";

// Checks that apply with and without root: the channel, arguments, user, clean start.
void expectStartsTools() {
    // A command of one element: the shell gets no arguments, so it reads its commands from the channel.
    auto sh = PrivilegedExec::exec({"/bin/sh"});
    ASSERT_TRUE(sh);
    EXPECT_EQ(sh->toString(), "/bin/sh");
    EXPECT_EQ(shellOver(*sh, std::string(kReport) + "\nexit\n"),
              "0::" + uid() + ":PATH=/usr/sbin:/usr/bin:/sbin:/bin :/\n");

    auto withArgs = PrivilegedExec::exec({"/bin/sh", "-c", kReport, "zero", "a b", "c"});
    ASSERT_TRUE(withArgs);
    EXPECT_EQ(readAll(*withArgs), "2:a b c:" + uid() + ":PATH=/usr/sbin:/usr/bin:/sbin:/bin :/\n");

    // A start the system refuses gives none and leaves the rights in place.
    EXPECT_FALSE(PrivilegedExec::exec({"/nonexistent/tool", "-helper"}));
    EXPECT_TRUE(PrivilegedExec::authenticate());
    auto cat = PrivilegedExec::exec({"/bin/cat"});
    ASSERT_TRUE(cat);
    cat->outputStream().write(std::string("again"));
    uint8_t buf[5];
    ASSERT_TRUE(tarnhold::readFully(cat->inputStream(), buf, sizeof buf));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), sizeof buf), "again");
}

TEST(PrivilegedExecAsRoot, GrantsWithoutPromptAndStartsDirectly) {
    if (!support::isRerun()) {
        ASSERT_EQ(::geteuid(), 0u) << "CI runs as root";
        auto r = PkexecStandIn::rerunCurrentTest({"deny"}, /*asNobody=*/false);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        return;
    }
    EXPECT_TRUE(PrivilegedExec::authenticate());
    EXPECT_TRUE(PrivilegedExec::authenticate());
    expectStartsTools();
    EXPECT_EQ(PkexecStandIn::timesAsked(), 0);
}

TEST(PrivilegedExecAsRoot, ChannelCarriesBothWaysOnOneDescriptor) {
    auto cat = PrivilegedExec::exec({"/bin/cat"});
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->toString(), "/bin/cat");
    auto* channel = dynamic_cast<tarnhold::AuthProcess*>(cat.get());
    ASSERT_NE(channel, nullptr);
    EXPECT_GE(channel->readDescriptor(), 0);
    EXPECT_EQ(channel->readDescriptor(), channel->writeDescriptor());
    cat->outputStream().write(std::string("step list"));
    uint8_t buf[9];
    ASSERT_TRUE(tarnhold::readFully(cat->inputStream(), buf, sizeof buf));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), sizeof buf), "step list");
}

TEST(PrivilegedExecWithoutRoot, OnePromptPerProcessAndNoneAfterTheGrant) {
    RERUN_TEST_WITH_PKEXEC("grant", "deny");
    // exec without an earlier authenticate asks first.
    auto first = PrivilegedExec::exec({"/bin/sh", "-c", "echo started"});
    ASSERT_TRUE(first);
    EXPECT_EQ(readAll(*first), "started\n");
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
    EXPECT_TRUE(PrivilegedExec::authenticate());
    expectStartsTools();
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);

    auto calls = PkexecStandIn::calls();
    ASSERT_EQ(calls.size(), 1u);
    // pkexec judges its parent: that must be this process, and what it runs is our trampoline,
    // under the name its prompt shows the user.
    EXPECT_EQ(calls[0].callerPid, ::getpid());
    EXPECT_TRUE(calls[0].program.ends_with("/Tarnhold II 1.8.4 Installer")) << calls[0].program;
}

struct Refusal {
    const char* name;
    const char* answer;
};
void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class PrivilegedExecRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(PrivilegedExecRefused, AsksAgainAndStartsNothing) {
    RERUN_TEST_WITH_PKEXEC(GetParam().answer, GetParam().answer, "grant");
    support::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    std::string marker = dir / "started";

    EXPECT_FALSE(PrivilegedExec::authenticate());
    EXPECT_FALSE(PrivilegedExec::exec({"/bin/touch", marker})); // asks again, refused again
    EXPECT_EQ(PkexecStandIn::timesAsked(), 2);
    EXPECT_FALSE(support::exists(marker));

    EXPECT_TRUE(PrivilegedExec::authenticate());
    EXPECT_EQ(PkexecStandIn::timesAsked(), 3);
    auto sh = PrivilegedExec::exec({"/bin/sh", "-c", "echo granted"});
    ASSERT_TRUE(sh);
    EXPECT_EQ(readAll(*sh), "granted\n");
    EXPECT_EQ(PkexecStandIn::timesAsked(), 3);
}

INSTANTIATE_TEST_SUITE_P(, PrivilegedExecRefused,
                         ::testing::Values(Refusal{"Cancelled", "cancel"}, Refusal{"Denied", "deny"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
