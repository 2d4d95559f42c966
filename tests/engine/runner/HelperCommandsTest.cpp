// The commands a real helper starts: what they inherit from it, and that none outlives it.

#include "TestSupport.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/helper/StepListCodec.h"
#include "engine/runner/ChildProcess.h"
#include "engine/runner/CommandRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarnhold;

namespace {

// The archive's name, which also begins the name of the temporary zip the step makes in /tmp.
std::string archiveName() {
    return "helper-commands-" + std::to_string(::getpid()) + ".zip.7z";
}

// A payload holding one bundle, whose unregistration runs the given script as its tool.
std::string listRunningTool(const support::TempDir& dir, const std::string& script) {
    support::makeDirs(dir / "payload/Game.app/Contents");
    support::writeFile(dir / "payload/Game.app/Contents/Info.plist", "plist");
    auto packed = support::run({PAYLOAD_TOOL, dir / "payload", dir / archiveName()});
    EXPECT_EQ(packed.status, 0) << packed.err;
    support::writeFile(dir / "tool", "#!/bin/sh\n" + script, 0755);
    StepList steps = {
        std::make_shared<ExtractArchiveStep>(dir / archiveName(), dir / "game", "root", "644", dir / "tool")};
    return StepListCodec::encode(steps);
}

} // namespace

TEST(HelperCommands, StartWithTheDataLimitTheHelperWasStartedWith) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string list = listRunningTool(dir, "ulimit -d > '" + dir / "limit" + "'\n");
    // 3 GiB: neither the helper's own cap nor "unlimited".
    auto result =
        support::run({"/usr/bin/prlimit", "--data=3221225472:", support::installerExe(), "-helper"}, list);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(support::readFile(dir / "limit"), "3145728\n");
}

TEST(HelperCommands, ACommandEndsWithAHelperThatIsKilled) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string pidFile = dir / "pid";
    // Long enough to be running when the helper goes; the exec keeps the helper's own child.
    const std::string list = listRunningTool(dir, "echo $$ > '" + pidFile + ".new'\nmv '" + pidFile +
                                                      ".new' '" + pidFile + "'\nexec /bin/sleep 30\n");
    // The command, orphaned, comes to this process, which can then see how it ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto helper = CommandRunner::plainLauncher()->startProcess({support::installerExe(), "-helper"});
    helper->outputStream().write(list);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !support::exists(pidFile) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool started = support::exists(pidFile);
    helper->destroy();
    EXPECT_EQ(helper->waitForExit(), 128 + SIGKILL);
    int status = 0;
    pid_t tool = started ? std::stoi(support::readFile(pidFile)) : -1;
    pid_t reaped = started ? ::waitpid(tool, &status, 0) : -1;
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // The killed helper never reached its clean-up.
    DIR* tmp = ::opendir("/tmp");
    while (dirent* e = tmp ? ::readdir(tmp) : nullptr)
        if (std::string(e->d_name).rfind(archiveName(), 0) == 0)
            ::unlink((std::string("/tmp/") + e->d_name).c_str());
    if (tmp)
        ::closedir(tmp);
    ASSERT_TRUE(started) << "the tool never ran";
    ASSERT_EQ(reaped, tool);
    // Killed, not ended by itself after its sleep.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}
