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
using tarnhold::Command;

} // namespace

// Each change starts in the pinned folder that holds what it changes, and names that as "./name",
// so that no name is read as an option and no folder on the way is looked up again.
TEST(CommandRunner, BuildsEachOperationsCommandInThePinnedFolder) {
    setExecutablePath("/opt/Installer.app/Contents/MacOS/Installer");
    support::TempDir dir;
    const std::string g = dir / "g";
    support::makeDirs(g + "/x");
    auto launcher = std::make_shared<RecordingLauncher>();
    auto runner = CommandRunner::forLauncher(launcher);
    EXPECT_TRUE(runner->mkdir(g + "/a b"));
    EXPECT_TRUE(runner->mkdirs(g));
    EXPECT_TRUE(runner->removeTree(g + "/-old"));
    EXPECT_TRUE(runner->unzip("/tmp/r.zip", g));
    EXPECT_TRUE(runner->unzip("/tmp/r.zip", g + "/new/Game"));
    EXPECT_TRUE(runner->chown(g + "/f", "player"));
    EXPECT_TRUE(runner->chmod(g + "/f", "777"));
    EXPECT_TRUE(runner->runCommand({"/tool", "arg with \"quotes\""}));
    const std::string macos = "/opt/Installer.app/Contents/MacOS/";
    std::vector<Command> expected = {
        {"/bin/mkdir", "./a b"},
        {"/bin/mkdir", "-p", "."},
        {"/bin/rm", "-rf", "./-old"},
        {macos + "ditto", "-x", "-k", "--sequesterRsrc", "/tmp/r.zip", "."},
        {macos + "ditto", "-x", "-k", "--sequesterRsrc", "/tmp/r.zip", "./new/Game"},
        {macos + "chown", "-h", "player", "./f"},
        {macos + "chmod", "-h", "777", "./f"},
        {"/tool", "arg with \"quotes\""},
    };
    EXPECT_EQ(launcher->commands, expected);
    EXPECT_EQ(launcher->folders, (std::vector<std::string>{g, g, g, g, g, g, g, ""}));
}

// A missing folder and its parents are made one command at a time, each in the folder made before.
TEST(CommandRunner, MakesMissingFoldersOneAtATime) {
    support::TempDir dir;
    auto recording = std::make_shared<RecordingLauncher>(true);
    auto runner = CommandRunner::forLauncher(recording);
    EXPECT_TRUE(runner->mkdirs(dir / "a/b c"));
    EXPECT_TRUE(support::exists(dir / "a/b c/"));
    EXPECT_EQ(recording->commands,
              (std::vector<Command>{{"/bin/mkdir", "-p", "./a"}, {"/bin/mkdir", "-p", "./b c"}}));
    EXPECT_EQ(recording->folders, (std::vector<std::string>{dir.path(), dir / "a"}));
}

TEST(CommandRunner, ResolvesRelativePathsAgainstTheCurrentFolder) {
    auto launcher = std::make_shared<RecordingLauncher>();
    auto runner = CommandRunner::forLauncher(launcher);
    support::TempDir dir;
    support::makeDirs(dir / "sub");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    runner->mkdir("sub/../x");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(launcher->commands.at(0), (Command{"/bin/mkdir", "./x"}));
    EXPECT_EQ(launcher->folders.at(0), dir.path());
}

TEST(CommandRunner, RealCommandsGetEachElementAsOneArgument) {
    support::TempDir dir;
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    EXPECT_TRUE(runner->mkdir(dir / "a folder with spaces"));
    EXPECT_TRUE(support::exists(dir / "a folder with spaces"));
    EXPECT_FALSE(support::exists(dir / "a"));
}

namespace {

struct Outcome {
    const char* name;
    Command command;
    bool answer;
    const char* printed; // a part of the error output, or "" for none at all
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.name;
}

} // namespace

class CommandOutcomes : public testing::TestWithParam<Outcome> {};

TEST_P(CommandOutcomes, OnlyAnExitWithStatusZeroAnswersTrue) {
    const Outcome& o = GetParam();
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    testing::internal::CaptureStderr();
    EXPECT_EQ(runner->runCommand(o.command), o.answer);
    const std::string err = testing::internal::GetCapturedStderr();
    if (*o.printed == 0)
        EXPECT_EQ(err, "");
    else
        EXPECT_NE(err.find(o.printed), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandOutcomes,
    testing::Values(Outcome{"ExitZero", {"/bin/true"}, true, ""},
                    Outcome{"ExitOne", {"/bin/false"}, false, ""},
                    // A signal's number must not pass for an exit status.
                    Outcome{"KilledBySignal", {"/bin/sh", "-c", "kill -KILL $$"}, false, ""},
                    Outcome{"ProgramMissing", {"/nonexistent/program", "x"}, false, "/nonexistent/program"},
                    Outcome{"NotAProgram", {"/etc/passwd"}, false, "Permission denied"}),
    [](const testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

TEST(CommandRunner, ACommandThatWritesMegabytesToItsOutputsStillEnds) {
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    EXPECT_TRUE(
        runner->runCommand({"/bin/sh", "-c", "head -c 8000000 /dev/zero; head -c 8000000 /dev/zero >&2"}));
}

TEST(CommandRunner, CommandsGetNoInputAndTheirStandardOutputGoesNowhere) {
    support::TempDir dir;
    // This process's own input is a pipe for the while, so an inherited one would show.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    int savedInput = ::dup(0);
    ASSERT_EQ(::dup2(pipeFds[0], 0), 0);
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    const std::string report = dir / "streams";
    bool ran = runner->runCommand(
        {"/bin/sh", "-c",
         "r=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$r\" > '" + report + "'"});
    ::dup2(savedInput, 0);
    for (int fd : {savedInput, pipeFds[0], pipeFds[1]})
        ::close(fd);
    EXPECT_TRUE(ran);
    // The error output is the runner's pipe, read for what the command says.
    EXPECT_EQ(support::readFile(report).substr(0, 20), "/dev/null\n/dev/null\n");
    EXPECT_NE(support::readFile(report).find("pipe:"), std::string::npos);
}

// What a command said last is kept without its line end, its end only when it said much; the next
// command starts afresh.
TEST(CommandRunner, KeepsTheEndOfTheLastCommandsErrorOutput) {
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    EXPECT_FALSE(runner->runCommand({"/bin/sh", "-c", "echo out; echo 'cannot do it' >&2; exit 1"}));
    EXPECT_EQ(runner->lastErrorOutput(), "cannot do it");
    EXPECT_TRUE(runner->runCommand({"/bin/sh", "-c", "head -c 100000 /dev/zero >&2; printf last >&2"}));
    EXPECT_EQ(runner->lastErrorOutput().size(), CommandRunner::kErrorOutputKept);
    EXPECT_EQ(runner->lastErrorOutput().substr(CommandRunner::kErrorOutputKept - 4), "last");
    EXPECT_TRUE(runner->runCommand({"/bin/true"}));
    EXPECT_EQ(runner->lastErrorOutput(), "");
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
