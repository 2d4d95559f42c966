// Copying files: names, counters, monitor, type and creator, failures, links planted at target
// names, and escalation for an ordinary user.

#include "engine/steps/CopyFilesStep.h"
#include "FileStepTestSupport.h"
#include "TestSupport.h"
#include "engine/steps/CopyProgressMonitor.h"
#include "platform/FileTypeCreatorUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarnhold;
using namespace filesteps;

namespace {

struct Units : ProgressCallback {
    std::vector<int32_t> values;
    void progressed(int32_t units) override { values.push_back(units); }
};

constexpr int32_t code(const char (&c)[5]) {
    return static_cast<int32_t>(uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
                                uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3])));
}

class CopyFiles : public ::testing::Test {
protected:
    support::TempDir dir;
    std::string disc = dir / "disc/tags";
    std::string game = dir / "game";
    void SetUp() override {
        support::makeDirs(disc);
        support::makeDirs(game);
    }
    std::string source(const std::string& name, size_t size) {
        std::string content;
        for (size_t i = 0; i < size; ++i)
            content.push_back(static_cast<char>('a' + i % 26));
        support::writeFile(disc + "/" + name, content);
        return disc + "/" + name;
    }
};

} // namespace

TEST_F(CopyFiles, ShortSourceNamesGetLongTargetNames) {
    const auto ion = source("interna1.ion", 1500);
    const auto tal = source("smallins.tal", 0);
    FileTypeCreatorUtils::setFileTypeAndCreator(ion, {code("TAG "), code("THII")});
    const std::string tags = game + "/Tags";
    CopyFilesStep step({ion, tal}, tags + "/");
    step.withTargetNames({"international small install", "small install"});
    const std::vector<std::string> files = {tags + "/international small install", tags + "/small install"};
    EXPECT_EQ(step.destinationFiles(), files);

    Units units;
    auto made = step.createMonitor(units);
    auto* monitor = dynamic_cast<CopyProgressMonitor*>(made.get());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->weight(), 1);
    for (const auto& f : files)
        EXPECT_EQ(monitor->currentSize(f), 0);
    monitor->poll();
    EXPECT_TRUE(units.values.empty());
    EXPECT_EQ(step.bytesCopied(files[0]), std::nullopt);

    ReportRecorder listener;
    step.addListener(&listener);
    Runner r(true);
    step.execute(*r.runner);
    EXPECT_EQ(r.commands(), (std::vector<Command>{{"/bin/mkdir", "-p", "./Tags"}}));
    EXPECT_EQ(r.folders(), (std::vector<std::string>{game}));
    EXPECT_EQ(
        listener.texts("message"),
        (std::vector<std::string>{"Creating directory: " + tags, "Copying file: international small install",
                                  "Copying file: small install"}));
    EXPECT_EQ(support::readFile(files[0]), support::readFile(ion));
    EXPECT_EQ(support::readFile(files[1]), "");
    EXPECT_EQ(step.bytesCopied(files[0]), 1500);
    EXPECT_EQ(step.bytesCopied(files[1]), 0);
    EXPECT_EQ(step.bytesCopied(tags + "/interna1.ion"), std::nullopt);
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(files[0]), (CodePair{code("TAG "), code("THII")}));
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(files[1]), (CodePair{0, 0}));
    struct stat st;
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    monitor->poll();
    EXPECT_EQ(units.values, (std::vector<int32_t>{1}));
    EXPECT_EQ(monitor->currentSize(files[0]), 1500);
    EXPECT_TRUE(step.verify());
}

TEST_F(CopyFiles, KeepsSourceNamesAndReplacesAnExistingCopy) {
    const auto ion = source("interna1.ion", 10);
    support::writeFile(game + "/interna1.ion", std::string(5000, 'o'), 0644);
    CopyFilesStep step({ion}, game);
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r;
    step.execute(*r.runner);
    EXPECT_TRUE(r.commands().empty());
    EXPECT_EQ(listener.texts("message"), (std::vector<std::string>{"Copying file: interna1.ion"}));
    EXPECT_EQ(support::readFile(game + "/interna1.ion"), support::readFile(ion));
    EXPECT_TRUE(step.verify());
}

TEST_F(CopyFiles, RequiredBytesSumTheSourcesAndCountAMissingOneAsZero) {
    CopyFilesStep step({source("a", 1000), source("b", 2048), source("c", 0), disc + "/missing"}, game);
    EXPECT_EQ(step.requiredBytes(), 3048);
}

TEST_F(CopyFiles, AFileThatCannotBeCopiedIsPrintedAndSkipped) {
    CopyFilesStep step({source("a", 100), disc + "/missing", source("b", 2000)}, game);
    ReportRecorder listener;
    step.addListener(&listener);
    Runner r;
    testing::internal::CaptureStderr();
    step.execute(*r.runner);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("IoError"), std::string::npos) << err;
    EXPECT_NE(err.find(disc + "/missing"), std::string::npos) << err;
    EXPECT_EQ(support::readFile(game + "/b"), support::readFile(disc + "/b"));
    EXPECT_EQ(step.bytesCopied(game + "/missing"), 0);

    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.texts("debug").back(), game + "/missing does not exist.");
    support::writeFile(game + "/missing", "stale");
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.texts("debug").back(), game + "/missing has incorrect length.");
}

// As root, in a game folder whose user may plant links: the copy fails rather than write through.
TEST_F(CopyFiles, NeverWritesThroughALinkAtATargetName) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::writeFile(dir / "outside", "secret", 0600);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (game + "/existing").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "created").c_str(), (game + "/dangling").c_str()), 0);
    const auto src = source("s", 3000);
    FileTypeCreatorUtils::setFileTypeAndCreator(src, {code("TAG "), code("THII")});
    struct Case {
        const char* target;
        const char* verifyText;
    };
    // Verify does not follow the link either: the copy is missing.
    for (const Case& c : {Case{"dangling", " does not exist."}, Case{"existing", " does not exist."}}) {
        SCOPED_TRACE(c.target);
        CopyFilesStep step({src, src}, game);
        step.withTargetNames({c.target, "fine"});
        ReportRecorder listener;
        step.addListener(&listener);
        Runner r;
        testing::internal::CaptureStderr();
        step.execute(*r.runner);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(game + "/" + c.target), std::string::npos);
        EXPECT_EQ(support::readFile(game + "/fine"), support::readFile(src));
        EXPECT_FALSE(step.verify());
        EXPECT_EQ(listener.texts("debug").back(), game + "/" + c.target + c.verifyText);
    }
    EXPECT_EQ(support::readFile(dir / "outside"), "secret");
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(dir / "outside"), (CodePair{0, 0}));
    EXPECT_FALSE(support::exists(dir / "created"));
}

// As root, what is refused fails the step with a text naming the path, leaves what the path reached
// as it was, and the other copies are still made: a target with a second hard link (a file of
// root's linked into the game folder), a source reached through a link in a folder that others can
// write, and a source that is no regular file (a FIFO is never opened, so nothing waits for it).
TEST_F(CopyFiles, RefusedSourcesAndTargetsFailTheStepAndChangeNothing) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::writeFile(dir / "victim", "root's own", 0600);
    ::chmod(disc.c_str(), 0777);
    struct Case {
        const char* name;
        std::function<std::string()> plant; // gives the source; the target name is always "t"
        const char* says;
    };
    const Case cases[] = {
        {"HardLinkedTarget",
         [&] {
             EXPECT_EQ(::link((dir / "victim").c_str(), (game + "/t").c_str()), 0);
             return source("s", 100);
         },
         "other hard links"},
        {"SourceBehindALink",
         [&] {
             EXPECT_EQ(::symlink((dir / "victim").c_str(), (disc + "/tag").c_str()), 0);
             return disc + "/tag";
         },
         "a link in it was not followed"},
        {"FifoSource",
         [&] {
             EXPECT_EQ(::mkfifo((disc + "/fifo").c_str(), 0644), 0);
             return disc + "/fifo";
         },
         "not a regular file"},
        {"FolderSource",
         [&] {
             support::makeDirs(disc + "/folder");
             return disc + "/folder";
         },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = c.plant();
        const bool targetThere = support::exists(game + "/t");
        CopyFilesStep step({src, source("ok", 10)}, game);
        step.withTargetNames({"t", "ok"});
        ReportRecorder listener;
        step.addListener(&listener);
        Runner r;
        step.execute(*r.runner);
        EXPECT_EQ(support::readFile(game + "/ok"), support::readFile(disc + "/ok"));
        EXPECT_EQ(support::exists(game + "/t"), targetThere);
        EXPECT_FALSE(step.verify());
        ASSERT_TRUE(step.refusal());
        EXPECT_NE(step.refusal()->find(c.says), std::string::npos) << *step.refusal();
        const std::string named = targetThere ? game + "/t" : src;
        EXPECT_NE(step.refusal()->find(named), std::string::npos) << *step.refusal();
        EXPECT_THAT(listener.texts("debug"), testing::Contains(*step.refusal()));
        ::unlink((game + "/t").c_str());
    }
    EXPECT_EQ(support::readFile(dir / "victim"), "root's own");
    const auto victim = support::lstatOf(dir / "victim");
    EXPECT_EQ(victim.st_mode & 07777, 0600u);
    EXPECT_EQ(victim.st_nlink, 1u);
}

// Root-owned disc files and folders, seen by an ordinary user.
TEST(CopyFilesStep, EscalationAndUnreadableSourcesAsAnOrdinaryUser) {
    if (!support::isRerun()) {
        support::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        support::makeDirs(dir / "A", 0755);
        support::makeDirs(dir / "mine", 0755);
        ASSERT_EQ(::chown((dir / "mine").c_str(), support::nobodyUid(), support::nobodyGid()), 0);
        support::writeFile(dir / "readable", std::string(700, 'r'), 0644);
        support::writeFile(dir / "secret", "s", 0600);
        RERUN_TEST_AS(support::asNobody(), dir.path());
    }
    const std::string root = support::rerunArg();
    {
        CopyFilesStep step({root + "/readable"}, root + "/A/B");
        ReportRecorder listener;
        step.addListener(&listener);
        EXPECT_TRUE(step.needsEscalation());
        EXPECT_EQ(listener.reports,
                  (std::vector<Report>{{"debug", root + "/A not writeable, must escalate."}}));
    }
    CopyFilesStep step({root + "/readable", root + "/secret", root + "/readable"}, root + "/mine/game");
    step.withTargetNames({"one", "two", "three"});
    ReportRecorder listener;
    step.addListener(&listener);
    EXPECT_TRUE(step.needsEscalation());
    EXPECT_EQ(listener.reports,
              (std::vector<Report>{{"debug", root + "/secret not readable, must escalate."}}));

    Runner r(true);
    testing::internal::CaptureStderr();
    step.execute(*r.runner);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(root + "/secret"), std::string::npos);
    EXPECT_EQ(support::readFile(root + "/mine/game/three"), std::string(700, 'r'));
    EXPECT_FALSE(step.verify());
    EXPECT_EQ(listener.texts("debug").back(), root + "/mine/game/two does not exist.");
}

// The monitor's thread reads the counters while the copy runs: it sees 0 before the table is
// published, then only growing values, and never more than the file's length.
TEST_F(CopyFiles, MonitorReadsTheCountersWhileTheCopyRuns) {
    const int64_t size = 4 << 20;
    const auto big = source("big", static_cast<size_t>(size));
    CopyFilesStep step({big}, game);
    Units units;
    auto monitor = step.createMonitor(units);
    std::atomic<bool> done{false};
    std::vector<int64_t> seen;
    std::thread poller([&] {
        auto* copy = static_cast<CopyProgressMonitor*>(monitor.get());
        while (!done.load())
            seen.push_back(copy->currentSize(game + "/big"));
    });
    Runner r;
    step.execute(*r.runner);
    done.store(true);
    poller.join();
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(seen[i - 1], seen[i]);
    EXPECT_LE(seen.back(), size);
    EXPECT_EQ(step.bytesCopied(game + "/big"), size);
}
