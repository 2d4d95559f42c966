// Owner and mode of one path, and running a tool: the commands, and their effect on real files.

#include "FileStepTestSupport.h"
#include "TestSupport.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/RunToolStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarnhold;
using namespace filesteps;
using support::lstatOf;

TEST(SetOwnerAndModeStep, RunsOwnerThenModeOnThePathItself) {
    setExecutablePath("/opt/Installer.app/Contents/MacOS/Installer");
    support::TempDir dir;
    SetOwnerAndModeStep step(dir / "Tarnhold II/", "player", "777");
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r;
    step.execute(*r.runner);
    EXPECT_EQ(r.commands(), (std::vector<Command>{
                                {"/opt/Installer.app/Contents/MacOS/chown", "-h", "player", "./Tarnhold II"},
                                {"/opt/Installer.app/Contents/MacOS/chmod", "-h", "777", "./Tarnhold II"}}));
    EXPECT_EQ(r.folders(), (std::vector<std::string>{dir.path(), dir.path()}));
    EXPECT_FALSE(step.needsEscalation());
    EXPECT_TRUE(step.verify());
    EXPECT_EQ(step.requiredBytes(), 0);
    EXPECT_TRUE(listener.reports.empty());
}

// A tool that fails fails the step, with a text that names the path and the tool and says what it said.
TEST(SetOwnerAndModeStep, AFailedToolFailsTheStepNamingThePath) {
    setExecutablePath(support::installerExe());
    support::TempDir dir;
    support::writeFile(dir / "file", "x");
    struct {
        const char* name;
        const char* owner;
        const char* mode;
        const char* says;
    } cases[] = {{"missing", "nobody", "777", "(chown failed: chown: cannot access"},
                 {"file", "no such user here", "777", "invalid user"},
                 {"file", "nobody", "not a mode", "(chmod failed: chmod: invalid mode"}};
    for (const auto& c : cases) {
        SetOwnerAndModeStep step(dir / c.name, c.owner, c.mode);
        ReportRecorder listener;
        step.addListener(&listener);
        Runner r(true);
        step.execute(*r.runner);
        EXPECT_EQ(r.commands().size(), 2u) << c.owner << " " << c.mode;
        EXPECT_TRUE(listener.reports.empty());
        EXPECT_FALSE(step.verify()) << c.owner << " " << c.mode;
        ASSERT_EQ(listener.texts("debug").size(), 1u);
        const std::string text = listener.texts("debug").front();
        EXPECT_EQ(text.rfind(dir / c.name + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    EXPECT_FALSE(support::exists(dir / "missing"));
}

// As root a file with a second name is neither given away nor opened to everyone: it may be a file
// of root's that another user linked into the game folder.
TEST(SetOwnerAndModeStep, AHardLinkedFileIsLeftAsItIsAsRoot) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    setExecutablePath(support::installerExe());
    support::TempDir dir;
    support::writeFile(dir / "victim", "root's", 0600);
    ASSERT_EQ(::link((dir / "victim").c_str(), (dir / "planted").c_str()), 0);
    SetOwnerAndModeStep step(dir / "planted", "nobody", "777");
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r(true);
    step.execute(*r.runner);
    EXPECT_FALSE(step.verify());
    ASSERT_FALSE(listener.texts("debug").empty());
    EXPECT_NE(listener.texts("debug").back().find(dir / "planted"), std::string::npos);
    const auto victim = lstatOf(dir / "victim");
    EXPECT_EQ(victim.st_uid, 0u);
    EXPECT_EQ(victim.st_mode & 07777, 0600u);
}

// As root, inside a game folder whose user may plant links: the link changes hands, what it points
// to outside the folder does not.
TEST(SetOwnerAndModeStep, ChangesRealPathsAndNeverWhatALinkPointsTo) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    setExecutablePath(support::installerExe());
    support::TempDir dir;
    support::makeDirs(dir / "game/Data");
    support::writeFile(dir / "game/Tarnhold", "x", 0600);
    support::writeFile(dir / "outside", "secret", 0600);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "game/link").c_str()), 0);

    Runner r(true);
    for (const char* name : {"game/Data", "game/Tarnhold", "game/link"})
        SetOwnerAndModeStep(dir / name, "nobody", "777").execute(*r.runner);

    for (const char* name : {"game/Data", "game/Tarnhold", "game/link"})
        EXPECT_EQ(lstatOf(dir / name).st_uid, support::nobodyUid()) << name;
    EXPECT_EQ(lstatOf(dir / "game/Data").st_mode & 07777, 0777u);
    EXPECT_EQ(lstatOf(dir / "game/Tarnhold").st_mode & 07777, 0777u);
    auto outside = lstatOf(dir / "outside");
    EXPECT_EQ(outside.st_uid, 0u);
    EXPECT_EQ(outside.st_mode & 07777, 0600u);
}

// The user may swap a file for a link while the mode tool runs as root: the link must never be
// followed, however the swap falls between the tool's look at the path and its change.
TEST(SetOwnerAndModeStep, AFileSwappedForALinkWhileTheModeChangesNeverPassesTheChangeOn) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    setExecutablePath(support::installerExe());
    support::TempDir dir;
    support::writeFile(dir / "outside", "secret", 0600);
    support::writeFile(dir / "f", "x", 0600);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "swap").c_str()), 0);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            ::renameat2(AT_FDCWD, (dir / "f").c_str(), AT_FDCWD, (dir / "swap").c_str(), RENAME_EXCHANGE);
    });
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    for (int i = 0; i < 300 && (lstatOf(dir / "outside").st_mode & 07777) == 0600; ++i)
        runner->chmod(dir / "f", "777");
    stop = true;
    swapper.join();
    EXPECT_EQ(lstatOf(dir / "outside").st_mode & 07777, 0600u);
}

TEST(RunToolStep, RunsTheToolWithItsOneArgumentAsItStands) {
    RunToolStep step("/opt/regpurge", "/g/Tarnhold II.app/");
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r;
    step.execute(*r.runner);
    EXPECT_EQ(r.commands(), (std::vector<Command>{{"/opt/regpurge", "/g/Tarnhold II.app/"}}));
    EXPECT_FALSE(step.needsEscalation());
    EXPECT_TRUE(step.verify());
    EXPECT_EQ(step.requiredBytes(), 0);
    EXPECT_TRUE(listener.reports.empty());
}

TEST(RunToolStep, WaitsForARealToolAndIgnoresItsFailure) {
    support::TempDir dir;
    Runner r(true);
    RunToolStep("/nonexistent/regpurge", "x").execute(*r.runner);
    RunToolStep step("/usr/bin/touch", dir / "made by tool");
    step.execute(*r.runner);
    EXPECT_TRUE(support::exists(dir / "made by tool"));
    EXPECT_TRUE(step.verify());
}
