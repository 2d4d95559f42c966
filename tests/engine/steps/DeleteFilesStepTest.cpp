// Removing trees: which paths are removed, when an ordinary user must escalate, and what verify names.

#include "engine/steps/DeleteFilesStep.h"
#include "FileStepTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;
using namespace filesteps;

TEST(DeleteFilesStep, AllPathsMissingRunsNothing) {
    support::TempDir dir;
    DeleteFilesStep step({dir / "gone", dir / "gone too/"});
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r;
    step.execute(*r.runner);
    EXPECT_TRUE(r.commands().empty());
    EXPECT_FALSE(step.needsEscalation());
    EXPECT_TRUE(step.verify());
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(step.paths(), (std::vector<std::string>{dir / "gone", dir / "gone too"}));
}

TEST(DeleteFilesStep, RemovesEachExistingPathInOrderWithoutFollowingLinks) {
    support::TempDir dir;
    support::writeFile(dir / "old.txt", "x");
    support::makeDirs(dir / "Old Folder/sub");
    support::writeFile(dir / "Old Folder/sub/f", "x");
    support::makeDirs(dir / "outside");
    support::writeFile(dir / "outside/keep", "x");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "Old Folder/link").c_str()), 0);

    DeleteFilesStep step({dir / "Old Folder/", dir / "missing", dir / "old.txt"});
    Runner r(true);
    step.execute(*r.runner);
    EXPECT_EQ(r.commands(),
              (std::vector<Command>{{"/bin/rm", "-rf", "./Old Folder"}, {"/bin/rm", "-rf", "./old.txt"}}));
    EXPECT_EQ(r.folders(), (std::vector<std::string>{dir.path(), dir.path()}));
    EXPECT_TRUE(step.verify());
    EXPECT_TRUE(support::exists(dir / "outside/keep"));
}

TEST(DeleteFilesStep, VerifyNamesOnlyTheFirstPathThatRemains) {
    support::TempDir dir;
    support::writeFile(dir / "b", "x");
    support::makeDirs(dir / "c");
    DeleteFilesStep step({dir / "a", dir / "b", dir / "c"});
    ReportRecorder listener;
    step.addListener(&listener);
    Runner notRemoving;
    step.execute(*notRemoving.runner);
    EXPECT_EQ(notRemoving.commands().size(), 2u);
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.reports, (std::vector<Report>{{"debug", dir / "b" + " exists, not deleted."}}));
}

// Trees owned by root, judged by an ordinary user.
TEST(DeleteFilesStep, DeletabilityAsAnOrdinaryUser) {
    struct Case {
        const char* name;
        bool deletable;
    };
    static const Case cases[] = {
        {"missing", true},
        {"writable file", true},
        {"read-only file", false},
        {"empty folder in a read-only folder/empty", true},
        {"read-only folder of writable files", true},
        {"one read-only file deep below", false},
        {"unlistable folder", false},
        {"link cycle", true},
        {"link to a read-only file", true},
        {"link to a read-only folder", true},
    };
    if (!support::isRerun()) {
        support::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        auto file = [&](const std::string& name, mode_t mode) { support::writeFile(dir / name, "x", mode); };
        auto folder = [&](const std::string& name, mode_t mode) { support::makeDirs(dir / name, mode); };
        auto link = [&](const std::string& target, const std::string& name) {
            ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0);
        };
        file("writable file", 0666);
        file("read-only file", 0644);
        folder("empty folder in a read-only folder/empty", 0555);
        ::chmod((dir / "empty folder in a read-only folder").c_str(), 0555);
        folder("read-only folder of writable files/sub", 0555);
        file("read-only folder of writable files/a", 0666);
        file("read-only folder of writable files/sub/b", 0666);
        ::chmod((dir / "read-only folder of writable files").c_str(), 0555);
        folder("one read-only file deep below/x/y", 0777);
        file("one read-only file deep below/w", 0666);
        file("one read-only file deep below/x/y/ro", 0644);
        folder("unlistable folder", 0711);
        folder("link cycle", 0755);
        file("link cycle/w", 0666);
        link(".", "link cycle/self");
        link("..", "link cycle/up");
        link(dir / "read-only file", "link to a read-only file");
        link(dir / "one read-only file deep below", "link to a read-only folder");
        RERUN_TEST_AS(support::asNobody(), dir.path());
    }
    const std::string root = support::rerunArg();
    for (const auto& c : cases)
        EXPECT_EQ(DeleteFilesStep::isDeletable(root + "/" + c.name), c.deletable) << c.name;

    DeleteFilesStep step({root + "/missing", root + "/link cycle", root + "/one read-only file deep below",
                          root + "/read-only file"});
    ReportRecorder listener;
    step.addListener(&listener);
    EXPECT_TRUE(step.needsEscalation());
    EXPECT_EQ(listener.reports,
              (std::vector<Report>{
                  {"debug", root + "/one read-only file deep below not deletable, must escalate."}}));
}
