#include "compat/Authorization.h"

#include "PkexecStandIn.h"
#include "TestSupport.h"
#include "Tracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace compat;
using support::PkexecStandIn;
using support::Tracer;

namespace {

char kRightName[] = "system.install.admin.user";
AuthorizationItem kItem{kRightName, 0, nullptr, 0};
// The 1 is the number of items behind the pointer; MalformedCallsAreRefused passes the same count
// without items and expects a refusal.
const AuthorizationRights kRights{1, &kItem};
// A request needs these flags to reach the question: RequestsThatMayNotAskAreRefusedWithoutAsking
// leaves some out and is refused with no question asked.
constexpr AuthorizationFlags kAsk =
    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;

// A reference that is freed at the end of the test.
struct Ref {
    // EXPECT, because googletest's ASSERT macros return from the function and so cannot be used in
    // a constructor.
    Ref() { EXPECT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &ref), 0); }
    // The end of the enclosing block therefore ends the grant, which
    // EachReferenceHoldsItsOwnRights relies on.
    ~Ref() { AuthorizationFree(ref, kAuthorizationFlagDefaults); }
    AuthorizationRef ref = nullptr;
};

// Starts the tool and returns what it wrote before it ended, or the status as "status N".
std::string runTool(AuthorizationRef ref, const char* tool, std::vector<const char*> args) {
    // The argument list is read up to a null pointer. args is the function's own copy, so the
    // caller's list keeps its length.
    args.push_back(nullptr);
    FILE* pipe = nullptr;
    OSStatus status =
        AuthorizationExecuteWithPrivileges(ref, tool, 0, const_cast<char* const*>(args.data()), &pipe);
    // The pipe is used only after a successful start; on failure it may still be null.
    if (status != 0)
        return "status " + std::to_string(status);
    std::string out;
    char buf[256];
    // Reads to end of file, which comes once no process holds the other end open, so the output is
    // complete when the loop ends.
    for (ssize_t n; (n = ::read(fileno(pipe), buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    std::fclose(pipe);
    return out;
}

struct Answer {
    const char* name;
    const char* answer;
    OSStatus status;
};
// googletest finds this by argument type, so it must stay in the namespace of Answer; failures
// then show the row's name instead of raw bytes.
void PrintTo(const Answer& c, std::ostream* os) {
    *os << c.name;
}

class AuthorizationAnswer : public ::testing::TestWithParam<Answer> {};

// One question for each row, also after a refusal: a cancelled or denied request is not asked
// again by itself.
TEST_P(AuthorizationAnswer, MapsTheSystemsAnswerToItsStatus) {
    RERUN_TEST_WITH_PKEXEC(GetParam().answer);
    Ref r;
    EXPECT_EQ(AuthorizationCopyRights(r.ref, &kRights, nullptr, kAsk, nullptr), GetParam().status);
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
}

// The empty first argument leaves out the prefix, and the last one makes the row's name the
// suffix, so names must be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, AuthorizationAnswer,
                         ::testing::Values(Answer{"Granted", "grant", errAuthorizationSuccess},
                                           Answer{"Cancelled", "cancel", errAuthorizationCanceled},
                                           Answer{"Denied", "deny", errAuthorizationDenied}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Authorization, GrantedReferenceStartsEveryToolWithoutAskingAgain) {
    // The answers are used in order: a second question would get "deny" and the later starts would
    // fail.
    RERUN_TEST_WITH_PKEXEC("grant", "deny");
    Ref r;
    // Without a grant, a start asks for the rights itself.
    EXPECT_EQ(runTool(r.ref, "/bin/sh", {"-c", "echo one; id -u"}), "one\n65534\n");
    // The start above already obtained the grant, so this succeeds from what the reference holds.
    EXPECT_EQ(AuthorizationCopyRights(r.ref, &kRights, nullptr, kAsk, nullptr), 0);
    EXPECT_EQ(runTool(r.ref, "/bin/echo", {}), "\n");
    // A tool that cannot be started must not cost the reference its grant; the echo after it
    // proves that.
    EXPECT_EQ(runTool(r.ref, "/nonexistent", {}),
              "status " + std::to_string(errAuthorizationToolExecuteFailure));
    EXPECT_EQ(runTool(r.ref, "/bin/echo", {"still", "granted"}), "still granted\n");
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
    // The channel to the root trampoline is as good as the rights: no other process of the user
    // may take a copy of it (ptrace, pidfd_getfd and /proc need a dumpable process).
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
}

struct TracedThread {
    const char* name;
    bool main;
};
void PrintTo(const TracedThread& c, std::ostream* os) {
    *os << c.name;
}

class AuthorizationTraced : public ::testing::TestWithParam<TracedThread> {};

TEST_P(AuthorizationTraced, IsRefusedWithoutAskingUntilTheTracerHasGone) {
    RERUN_TEST_WITH_PKEXEC("grant");
    // A second thread that only waits: a tracer may hold any thread, not only the first.
    std::atomic<pid_t> worker{0};
    // Atomic, as the worker polls it while the test's thread sets it.
    std::atomic<bool> finish{false};
    std::thread waiting([&] {
        // The kernel's thread id, which is what ptrace attaches to, not the std::thread id.
        worker = ::gettid();
        while (!finish)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // Until the worker has stored its id, the value is 0, which names no thread to attach to.
    while (!worker)
        std::this_thread::yield();

    // Made before the tracer attaches, so that only the request and the start run while traced.
    Ref r;
    {
        // The process id is also the id of the first thread, so the two rows attach to different
        // threads of one process.
        Tracer tracer(GetParam().main ? ::getpid() : worker.load());
        ASSERT_TRUE(tracer.attached);
        // The message names the tracer's pid, so the text can be built only after it has attached.
        const std::string line = "Administrator rights refused: process " + std::to_string(tracer.pid) +
                                 " traces the installer.\n";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(AuthorizationCopyRights(r.ref, &kRights, nullptr, kAsk, nullptr), errAuthorizationDenied);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
        ::testing::internal::CaptureStderr();
        // A start without a grant must make the same check itself. Fetching the captured text
        // ended the first capture, hence the second one.
        EXPECT_EQ(runTool(r.ref, "/bin/true", {}), "status " + std::to_string(errAuthorizationDenied));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
        EXPECT_EQ(PkexecStandIn::timesAsked(), 0); // no trampoline
    }
    // Gone, and none can attach again: the next request asks as usual.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
    // The same reference is used again: the refusals while traced must leave no lasting denial in
    // it.
    EXPECT_EQ(AuthorizationCopyRights(r.ref, &kRights, nullptr, kAsk, nullptr), errAuthorizationSuccess);
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
    // Must come before the join, which would otherwise wait forever for the worker's loop.
    finish = true;
    waiting.join();
}

INSTANTIATE_TEST_SUITE_P(, AuthorizationTraced,
                         ::testing::Values(TracedThread{"MainThread", true},
                                           TracedThread{"OtherThread", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Authorization, RequestsThatMayNotAskAreRefusedWithoutAsking) {
    RERUN_TEST_WITH_PKEXEC("grant");
    Ref r;
    // Without the flag for interaction the status says so; without the one for extending rights,
    // as in the next call, it is a plain denial.
    EXPECT_EQ(AuthorizationCopyRights(r.ref, &kRights, nullptr, kAuthorizationFlagExtendRights, nullptr),
              errAuthorizationInteractionNotAllowed);
    EXPECT_EQ(
        AuthorizationCopyRights(r.ref, &kRights, nullptr, kAuthorizationFlagInteractionAllowed, nullptr),
        errAuthorizationDenied);
    EXPECT_EQ(PkexecStandIn::timesAsked(), 0);
}

TEST(Authorization, EachReferenceHoldsItsOwnRights) {
    RERUN_TEST_WITH_PKEXEC("grant", "cancel");
    {
        // The inner block frees the granted reference before the second one is made, and the
        // second must ask again and get its own answer, "cancel".
        Ref granted;
        EXPECT_EQ(AuthorizationCopyRights(granted.ref, &kRights, nullptr, kAsk, nullptr), 0);
    } // freed: its trampoline ends
    Ref other;
    EXPECT_EQ(AuthorizationCopyRights(other.ref, &kRights, nullptr, kAsk, nullptr), errAuthorizationCanceled);
    EXPECT_EQ(PkexecStandIn::timesAsked(), 2);
}

TEST(Authorization, RootIsGrantedAtOnceAndStartsToolsDirectly) {
    // The body runs twice: the first pass only starts the test again and checks that the rerun
    // ended with 0, the rerun does the real work.
    if (!support::isRerun()) {
        ASSERT_EQ(::geteuid(), 0u) << "CI runs as root";
        // "deny" makes a wrongly asked question visible as a failure, and asNobody=false keeps the
        // rerun root.
        auto r = PkexecStandIn::rerunCurrentTest({"deny"}, /*asNobody=*/false);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        return;
    }
    Ref r;
    EXPECT_EQ(AuthorizationCopyRights(r.ref, &kRights, nullptr, kAsk, nullptr), 0);
    // The tool gets the root folder and an environment of PATH alone. PWD is filtered out because
    // the shell sets it itself.
    EXPECT_EQ(runTool(r.ref, "/bin/sh", {"-c", "id -u; pwd; env | grep -v ^PWD="}),
              "0\n/\nPATH=/usr/sbin:/usr/bin:/sbin:/bin\n");
    EXPECT_EQ(runTool(r.ref, "/nonexistent", {}),
              "status " + std::to_string(errAuthorizationToolExecuteFailure));
    EXPECT_EQ(PkexecStandIn::timesAsked(), 0);
}

TEST(Authorization, MalformedCallsAreRefused) {
    AuthorizationRef ref = nullptr;
    EXPECT_EQ(AuthorizationCreate(nullptr, nullptr, 0, nullptr), errAuthorizationInvalidPointer);
    AuthorizationRights noItems{1, nullptr};
    EXPECT_EQ(AuthorizationCreate(&noItems, nullptr, 0, &ref), errAuthorizationInvalidSet);
    // A failed creation leaves the caller's reference null, so there is nothing to free.
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(AuthorizationCopyRights(nullptr, &kRights, nullptr, kAsk, nullptr), errAuthorizationInvalidRef);
    EXPECT_EQ(AuthorizationExecuteWithPrivileges(nullptr, "/bin/true", 0, nullptr, nullptr),
              errAuthorizationInvalidRef);
    Ref r;
    AuthorizationRights* copy = nullptr;
    // Asking for a copy of the granted rights is refused even with a valid reference and full
    // flags.
    EXPECT_EQ(AuthorizationCopyRights(r.ref, &kRights, nullptr, kAsk, &copy), errAuthorizationInvalidPointer);
    EXPECT_EQ(AuthorizationExecuteWithPrivileges(r.ref, "relative/tool", 0, nullptr, nullptr),
              errAuthorizationInvalidPointer);
}

} // namespace
