// The real helper (Installer -helper) started with administrator rights: the step list goes in and
// the status stream comes out over the one channel of the AuthProcess.
#include "compat/Trampoline.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/helper/InstallHelper.h"
#include "engine/helper/StatusStream.h"
#include "engine/helper/StepListCodec.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "platform/AuthProcess.h"
#include "platform/PrivilegedExec.h"

#include "PkexecStandIn.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarnhold;
using support::PkexecStandIn;

namespace {

// The messages as one text: "M0 $" and so on.
class Recorder : public InstallProgressListener {
public:
    std::string events;
    void onTitle(const std::string& t) override { add("T" + t); }
    void onDebug(const std::string& t) override { add("G" + t); }
    void onMessage(const std::string& t) override { add("D" + t); }
    void onMaximum(int32_t v) override { add("M" + std::to_string(v)); }
    void onProgress(int32_t v) override { add("P" + std::to_string(v)); }
    void onFailed() override { add("F"); }
    void onFinished() override { add("$"); }

private:
    void add(const std::string& e) { events += (events.empty() ? "" : " ") + e; }
};

void expectEmptyRunThroughTheChannel() {
    auto helper = PrivilegedExec::exec({support::installerExe(), "-helper"});
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->toString(), support::installerExe());
    StepListCodec::write({}, helper->outputStream());
    Recorder recorder;
    EXPECT_TRUE(StatusStreamReader::read(helper->inputStream(), recorder));
    EXPECT_EQ(recorder.events, "M0 $");
    EXPECT_EQ(helper->inputStream().read(), -1); // the helper closed the stream after "$"
}

TEST(PrivilegedHelper, RunsAnEmptyStepListAsRoot) {
    ASSERT_EQ(::geteuid(), 0u) << "CI runs as root";
    expectEmptyRunThroughTheChannel();
    expectEmptyRunThroughTheChannel();
}

TEST(PrivilegedHelper, RunsAnEmptyStepListThroughTheTrampoline) {
    RERUN_TEST_WITH_PKEXEC("grant", "deny");
    expectEmptyRunThroughTheChannel();
    expectEmptyRunThroughTheChannel();
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
}

std::string createdStream(const std::string& directory, const std::string& verdict) {
    std::string text = "Creating directory: " + directory;
    return "M1 G" + text + " D" + text + " P1 DVerifying... " + verdict;
}

// The interface side of an installation whose one step needs escalation: the status stream as text.
std::string runEscalated(const std::string& directory) {
    StepList steps{std::make_shared<CreateDirectoryStep>(directory)};
    EXPECT_TRUE(steps[0]->needsEscalation());
    auto helper = InstallHelper::startHelper(steps);
    if (!helper)
        return "(not started)";
    EXPECT_NE(dynamic_cast<AuthProcess*>(helper.get()), nullptr) << helper->toString();
    Recorder recorder;
    StatusStreamReader::read(helper->inputStream(), recorder);
    return recorder.events;
}

TEST(StartHelperEscalating, UserInstallsIntoARootFolderWithOnePrompt) {
    RERUN_TEST_WITH_PKEXEC("grant-root", "deny");
    setExecutablePath(support::installerExe());
    std::string game = PkexecStandIn::folder() + "/Tarnhold II";
    EXPECT_EQ(runEscalated(game), createdStream(game, "$"));
    struct stat st {};
    ASSERT_EQ(::stat(game.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u); // made by the privileged helper
    // The rights are kept: a second installation asks nothing.
    EXPECT_EQ(runEscalated(game + "/Maps"), createdStream(game + "/Maps", "$"));
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
}

std::string procText(pid_t pid, const char* entry) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + entry);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parent's pid and the state letter of a process, from /proc/<pid>/stat; 0 when it is gone.
std::pair<pid_t, char> parentAndState(pid_t pid) {
    std::string stat = procText(pid, "stat");
    size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return {0, 0};
    std::istringstream rest(stat.substr(end + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return {parent, state};
}

// This process's child that runs the trampoline, or -1.
pid_t ourTrampoline() {
    DIR* proc = ::opendir("/proc");
    pid_t found = -1;
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        std::string argv0 = procText(pid, "cmdline").c_str();
        if (pid > 0 && parentAndState(pid).first == ::getpid() &&
            argv0.ends_with(std::string("/") + compat::trampoline::kProgramName))
            found = pid;
    }
    if (proc)
        ::closedir(proc);
    return found;
}

TEST(StartHelperEscalating, ATrampolineThatDiedIsStartedAgainWithANewPrompt) {
    RERUN_TEST_WITH_PKEXEC("grant-root", "grant-root", "deny");
    setExecutablePath(support::installerExe());
    std::string game = PkexecStandIn::folder() + "/Tarnhold II";
    EXPECT_EQ(runEscalated(game), createdStream(game, "$"));

    // It runs as root: only the stand-in's rights can end it.
    pid_t trampoline = ourTrampoline();
    ASSERT_GT(trampoline, 0);
    auto killed =
        support::run({PkexecStandIn::folder() + "/asroot", "/bin/kill", "-KILL", std::to_string(trampoline)});
    ASSERT_EQ(killed.status, 0) << killed.err;
    for (int i = 0; i < 1000 && parentAndState(trampoline).second != 'Z'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(parentAndState(trampoline).second, 'Z');

    // The next installation asks again, as the first did, and runs as root.
    EXPECT_EQ(runEscalated(game + "/Maps"), createdStream(game + "/Maps", "$"));
    EXPECT_EQ(PkexecStandIn::timesAsked(), 2);
    auto calls = PkexecStandIn::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].callerPid, ::getpid());
    EXPECT_EQ(calls[1].program, calls[0].program);
    struct stat st {};
    ASSERT_EQ(::stat((game + "/Maps").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    // The new trampoline holds the rights from here on.
    EXPECT_EQ(runEscalated(game + "/Tools"), createdStream(game + "/Tools", "$"));
    EXPECT_EQ(PkexecStandIn::timesAsked(), 2);
}

TEST(StartHelperEscalating, RefusedRightsStartNoHelper) {
    RERUN_TEST_WITH_PKEXEC("cancel");
    setExecutablePath(support::installerExe());
    std::string game = PkexecStandIn::folder() + "/Tarnhold II";
    EXPECT_EQ(runEscalated(game), "(not started)");
    EXPECT_FALSE(support::exists(game));
    EXPECT_EQ(PkexecStandIn::timesAsked(), 1);
}

// Root on a read-only volume escalates too; the helper starts at once, without a prompt, and
// reports the failure on its stream.
TEST(StartHelperEscalating, RootOnAReadOnlyVolumeStartsWithoutPrompt) {
    if (!support::isRerun()) {
        ASSERT_EQ(::geteuid(), 0u) << "CI runs as root";
        auto r = PkexecStandIn::rerunCurrentTest({"deny"}, /*asNobody=*/false);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        return;
    }
    setExecutablePath(support::installerExe());
    support::TempDir volume;
    ASSERT_EQ(::mount(volume.path().c_str(), volume.path().c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount(nullptr, volume.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    std::string game = volume / "Tarnhold II";
    EXPECT_EQ(runEscalated(game), createdStream(game, "G" + game + " does not exist. F $"));
    EXPECT_EQ(PkexecStandIn::timesAsked(), 0);
    ::umount2(volume.path().c_str(), MNT_DETACH);
}

} // namespace
