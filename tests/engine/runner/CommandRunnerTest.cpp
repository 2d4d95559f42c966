// The runner's commands as they are built, and as real programs run them.

#include "engine/runner/CommandRunner.h"
#include "RecordingLauncher.h"
#include "TestSupport.h"
#include "engine/base/ProcessGlobals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;

namespace {

using RecordingLauncher = support::RecordingLauncher;

} // namespace

TEST(CommandRunner, BuildsEachOperationsCommandWithAbsolutePaths) {
    setExecutablePath("/opt/Installer.app/Contents/MacOS/Installer");
    auto launcher = std::make_shared<RecordingLauncher>();
    auto runner = CommandRunner::forLauncher(launcher);
    EXPECT_TRUE(runner->mkdir("/g/a b"));
    EXPECT_TRUE(runner->mkdirs("/g/x/y"));
    EXPECT_TRUE(runner->removeTree("/g/old"));
    EXPECT_TRUE(runner->unzip("/tmp/r.zip", "/g"));
    EXPECT_TRUE(runner->chown("/g/f", "player"));
    EXPECT_TRUE(runner->chmod("/g/f", "777"));
    EXPECT_TRUE(runner->runCommand({"/tool", "arg with \"quotes\""}));
    const std::string macos = "/opt/Installer.app/Contents/MacOS/";
    std::vector<Command> expected = {
        {"/bin/mkdir", "/g/a b"},
        {"/bin/mkdir", "-p", "/g/x/y"},
        {"/bin/rm", "-rf", "/g/old"},
        {macos + "ditto", "-x", "-k", "--sequesterRsrc", "/tmp/r.zip", "/g"},
        {"/bin/chown", "-h", "player", "/g/f"},
        {macos + "chmod", "-h", "777", "/g/f"},
        {"/tool", "arg with \"quotes\""},
    };
    EXPECT_EQ(launcher->commands, expected);
}

TEST(CommandRunner, ResolvesRelativePathsAgainstTheCurrentFolderWithoutNormalising) {
    auto launcher = std::make_shared<RecordingLauncher>();
    auto runner = CommandRunner::forLauncher(launcher);
    support::TempDir dir;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    runner->mkdir("sub/../x");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(launcher->commands.at(0), (Command{"/bin/mkdir", dir.path() + "/sub/../x"}));
}

TEST(CommandRunner, RealCommandsGetEachElementAsOneArgument) {
    support::TempDir dir;
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    EXPECT_TRUE(runner->mkdir(dir / "a folder with spaces"));
    EXPECT_TRUE(support::exists(dir / "a folder with spaces"));
    EXPECT_FALSE(support::exists(dir / "a"));
}

TEST(CommandRunner, FailuresAnswerFalseWithoutRaising) {
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(runner->runCommand({"/bin/false"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a non-zero status prints nothing
    testing::internal::CaptureStderr();
    EXPECT_FALSE(runner->runCommand({"/nonexistent/program", "x"}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/program"), std::string::npos);
}

TEST(CommandRunner, ACommandThatWritesMegabytesToItsOutputsStillEnds) {
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    EXPECT_TRUE(
        runner->runCommand({"/bin/sh", "-c", "head -c 8000000 /dev/zero; head -c 8000000 /dev/zero >&2"}));
}

TEST(CommandRunner, CommandsGetNoInput) {
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    // cat ends at once on an empty input; with an inherited terminal it would wait.
    EXPECT_TRUE(runner->runCommand({"/bin/cat"}));
}

TEST(PlainProcessLauncher, PipesReachTheProgram) {
    auto process = CommandRunner::plainLauncher()->startProcess(
        {"/bin/sh", "-c", "read x; echo out$x; echo err$x >&2; exit 3"});
    process->outputStream().write(std::string("42\n"));
    process->outputStream().close();
    std::string out, err;
    for (int b; (b = process->inputStream().read()) >= 0;)
        out += static_cast<char>(b);
    for (int b; (b = process->errorStream().read()) >= 0;)
        err += static_cast<char>(b);
    EXPECT_EQ(out, "out42\n");
    EXPECT_EQ(err, "err42\n");
    EXPECT_EQ(process->waitForExit(), 3);
    EXPECT_EQ(process->toString(), "/bin/sh");
}
