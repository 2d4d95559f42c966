// Creating one folder: reports, commands and escalation on real folders.

#include "engine/steps/CreateDirectoryStep.h"
#include "FileStepTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarnhold;
using namespace filesteps;

TEST(CreateDirectoryStep, ExistingFolderGivesNoReportAndNoCommand) {
    support::TempDir dir;
    CreateDirectoryStep step(dir.path() + "/");
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r;
    step.execute(*r.runner);
    EXPECT_TRUE(r.commands().empty());
    EXPECT_FALSE(step.needsEscalation());
    EXPECT_TRUE(step.verify());
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(step.directory(), dir.path());
    EXPECT_EQ(step.requiredBytes(), 0);
}

TEST(CreateDirectoryStep, CreatesAMissingFolderWithAMessage) {
    support::TempDir dir;
    const std::string folder = dir / "Tarnhold II";
    CreateDirectoryStep step(folder + "//");
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r(true);
    step.execute(*r.runner);
    EXPECT_EQ(r.commands(), (std::vector<Command>{{"/bin/mkdir", "./Tarnhold II"}}));
    EXPECT_EQ(r.folders(), (std::vector<std::string>{dir.path()}));
    EXPECT_EQ(listener.reports, (std::vector<Report>{{"debug", "Creating directory: " + folder},
                                                     {"message", "Creating directory: " + folder}}));
    EXPECT_TRUE(support::exists(folder));
    EXPECT_TRUE(step.verify());
}

TEST(CreateDirectoryStep, CreatesOnlyTheLastComponent) {
    support::TempDir dir;
    const std::string folder = dir / "A/B/C";
    support::makeDirs(dir / "A");
    CreateDirectoryStep step(folder);
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r(true);
    step.execute(*r.runner);
    // The missing parent cannot be pinned: nothing runs, as the command would fail.
    EXPECT_TRUE(r.commands().empty());
    EXPECT_FALSE(support::exists(dir / "A/B"));
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.texts("debug").back(), folder + " does not exist.");
}

// /A/B/C under a root-owned /A, seen by an ordinary user: the escalation names the step's folder,
// not the ancestor it tested.
TEST(CreateDirectoryStep, NeedsEscalationBelowAFolderTheUserCannotWrite) {
    if (!support::isRerun()) {
        support::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        support::makeDirs(dir / "A", 0755);
        support::makeDirs(dir / "mine", 0755);
        ASSERT_EQ(::chown((dir / "mine").c_str(), support::nobodyUid(), support::nobodyGid()), 0);
        RERUN_TEST_AS(support::asNobody(), dir.path());
    }
    const std::string root = support::rerunArg();
    CreateDirectoryStep blocked(root + "/A/B/C");
    ReportRecorder listener;
    blocked.addListener(&listener);
    EXPECT_TRUE(blocked.needsEscalation());
    EXPECT_EQ(listener.texts("debug"),
              (std::vector<std::string>{root + "/A/B/C not writeable, must escalate."}));

    Runner r(true);
    blocked.execute(*r.runner);
    EXPECT_TRUE(r.commands().empty());
    EXPECT_FALSE(blocked.verify());
    EXPECT_EQ(listener.texts("debug").back(), root + "/A/B/C does not exist.");

    CreateDirectoryStep own(root + "/mine/x/y");
    EXPECT_FALSE(own.needsEscalation());
}

// As root, a link that another user planted at the folder's name is not that folder: verify fails
// rather than count the folder it points to as made.
TEST(CreateDirectoryStep, AsRootALinkAtTheNameDoesNotVerify) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir; // below /tmp, which everyone can write
    support::makeDirs(dir / "elsewhere", 0755);
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "game").c_str()), 0);
    CreateDirectoryStep step(dir / "game");
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r(true);
    step.execute(*r.runner);
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.texts("debug").back(), dir / "game" + " does not exist.");
}
