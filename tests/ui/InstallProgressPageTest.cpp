// The progress page against stand-in helpers fed byte by byte, and one run of the real helper.

#include "ui/InstallProgressPage.h"
#include "MemoryStreams.h"
#include "RecordingLauncher.h"
#include "ShownText.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "engine/helper/StatusStream.h"
#include "platform/AuthProcess.h"
#include "ui/FailurePage.h"
#include "ui/SuccessPage.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/socket.h>
#include <unistd.h>

using namespace tarnhold;
using uitest::RecordingHost;
using uitest::waitFor;

namespace {

// Children of this process of that command name that have ended and were never waited for.
int zombieChildren(const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries of /proc that are not processes, and processes that end during the walk, give no
        // line here and are passed over.
        if (!std::getline(stat, line))
            continue;
        // "pid (command) state parent ...": the command may itself hold blanks and parentheses.
        auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // Reading starts after the last closing parenthesis. For "812 (a) b) Z 700 ..." the
        // command is "a) b", and what remains gives state Z and parent 700.
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        // The kernel cuts this command name to 15 characters, so a longer name passed in would
        // never match; "Installer" fits.
        if (state == 'Z' && parent == ::getpid() && line.substr(open + 1, close - open - 1) == name)
            ++count;
    }
    return count;
}

// Status stream bytes as the helper's writer makes them.
struct Stream {
    testsupport::MemoryOutputStream out;
    // Writes into out, which must be declared first so that it exists when the writer is bound to
    // it.
    StatusStreamWriter writer{out};
    Stream& integer(char tag, int32_t value) {
        writer.writeInteger(static_cast<uint8_t>(tag), value);
        return *this;
    }
    Stream& text(char tag, const std::string& text) {
        writer.writeText(static_cast<uint8_t>(tag), text);
        return *this;
    }
    Stream& tag(char tag) {
        writer.writeTag(static_cast<uint8_t>(tag));
        return *this;
    }
    // Goes past the writer, for bytes it would not produce itself, such as an unknown tag.
    Stream& raw(const std::string& bytes) {
        out.bytes += bytes;
        return *this;
    }
    // Returns a copy, so the bytes outlive the temporary Stream that a chained expression builds.
    std::string bytes() { return out.bytes; }
};

// A helper whose standard output and error output are pipes that the test writes.
class FakeHelper : public Process {
public:
    // The flags belong to the fixture and are held by reference, because the test reads them after
    // the page has destroyed the helper.
    FakeHelper(int outFd, int errFd, std::atomic<bool>& released, std::atomic<bool>& errorAsked)
        : out_(outFd), err_(errFd), released_(released), errorAsked_(errorAsked) {}
    // Tells the fixture that the page has let go of the process; runToEnd and TearDown both wait
    // for it.
    ~FakeHelper() override { released_ = true; }
    OutputStream& outputStream() override { return in_; }
    InputStream& inputStream() override { return out_; }
    InputStream& errorStream() override {
        errorAsked_ = true;
        return err_;
    }
    // The status is 0 even in the cases that must fail, so those failures are decided by the
    // status stream alone.
    int waitForExit() override { return 0; }
    void destroy() override {}
    std::string toString() const override { return "fake helper"; }

private:
    testsupport::MemoryOutputStream in_;
    FdInputStream out_;
    FdInputStream err_;
    std::atomic<bool>& released_;
    std::atomic<bool>& errorAsked_;
};

// Runs a page against a fake helper whose pipes the test writes. The order is useFakeHelper,
// enter, write, runToEnd: the starter must be in place before the page is shown. A test that uses
// no fake helper sets released itself, or TearDown would wait for a helper that was never made.
class ProgressPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::loadCatalogueOnce();
        // Installed before a page can run, so the success page plays its sound into the recorder.
        SuccessPage::setSoundLauncherForTesting(&sound);
        support::makeDirs(dir / "game/tags");
        plan = std::make_unique<InstallPlan>(kToolsOnly, dir / "game", true);
    }
    void TearDown() override {
        // Closes the write ends that a test left open, for instance after a failed assertion. This
        // must come before the waits below: a worker blocked on reading a pipe goes on only when
        // the pipe ends.
        for (int fd : {outWrite, errWrite})
            if (fd >= 0)
                ::close(fd);
        // Nothing may outlive the test that still reads or advances.
        if (page) {
            // The worker belongs to the page, so it has to be finished before the fixture destroys
            // the page.
            EXPECT_TRUE(waitFor([&] { return page->workerEnded(); }));
        }
        EXPECT_TRUE(waitFor([&] { return released.load(); }));
        QCoreApplication::processEvents(); // a sound still queued plays into this test's launcher
        // The starter may capture the fixture or a test's locals, so it is removed before they can
        // be used again.
        InstallProgressPage::setHelperStarterForTesting(nullptr);
        SuccessPage::setSoundLauncherForTesting(nullptr);
    }

    // The next start gives a fake helper; the test writes its streams through outWrite and errWrite.
    void useFakeHelper() {
        int out[2], err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        outWrite = out[1];
        errWrite = err[1];
        // A lambda that captured the unique_ptr itself could not be copied. The shared holder
        // keeps the lambda copyable while the process still has a single owner.
        auto helper = std::make_shared<std::unique_ptr<Process>>(
            std::make_unique<FakeHelper>(out[0], err[0], released, errorAsked));
        InstallProgressPage::setHelperStarterForTesting([this, helper](const StepList& steps) {
            // The size is stored before the count goes up, and the test reads both only after the
            // worker has ended.
            startedWith = steps.size();
            ++starts;
            // Moves the helper out, so this starter gives a process once; a second start would get
            // a null pointer.
            return std::move(*helper);
        });
    }
    void write(int& fd, const std::string& bytes, bool end) {
        // Expects the whole text to be taken in one call, which holds for these short texts since
        // they fit in the pipe's buffer.
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        if (end) {
            ::close(fd);
            // The descriptor is passed by reference, so that this mark reaches the fixture and
            // TearDown does not close it a second time.
            fd = -1;
        }
    }
    void enter() {
        page = std::make_unique<InstallProgressPage>(&destination, *plan);
        host.show(page.get());
    }
    // The page has decided and the wizard shows its result page.
    void runToEnd() {
        // Both are needed: the worker must have ended and the helper must have been destroyed,
        // which need not happen at the same moment.
        ASSERT_TRUE(waitFor([&] { return page->workerEnded() && released; }));
        ASSERT_NE(host.current, page.get());
    }
    QLabel* label(const char* name) { return page->findChild<QLabel*>(name); }
    QProgressBar* bar() { return page->findChild<QProgressBar*>("progressBar"); }

    support::TempDir dir;
    support::RecordingLauncher sound;
    std::unique_ptr<InstallPlan> plan;
    uitest::StandInPage destination;
    RecordingHost host;
    // Declared after the plan, destination and host that it works with, so it is destroyed before
    // them.
    std::unique_ptr<InstallProgressPage> page;
    // -1 means not opened yet or already closed.
    int outWrite = -1;
    int errWrite = -1;
    // Declared after the page and so destroyed before it. TearDown's wait makes sure that the
    // helper's destructor has written here by then.
    std::atomic<bool> released{false};
    std::atomic<bool> errorAsked{false};
    std::atomic<int> starts{0};
    size_t startedWith = 0;
};

// One row feeds a whole status stream to the page and says how the page and the wizard must look
// afterwards.
struct StreamCase {
    const char* name;
    std::string stream; // the whole status stream; it ends after these bytes
    bool fails;
    const char* title;
    const char* detail;
    int maximum;             // 0: still indeterminate
    int value;               // -1: not looked at
    std::string errorOutput; // what must appear on the error output, in this order
};

// GoogleTest finds this by argument type and prints the row's name in failure messages instead of
// dumping the struct.
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamOutcome : public ProgressPageTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamOutcome, PageShowsTheMessagesAndTheWizardMovesOnOnce) {
    const StreamCase& c = GetParam();
    useFakeHelper();
    // Capturing starts before the page does and stops only after the run is over, so output from
    // the worker's side falls inside it.
    testing::internal::CaptureStderr();
    enter();
    write(errWrite, "", true);
    write(outWrite, c.stream, true);
    runToEnd();
    std::string err = testing::internal::GetCapturedStderr();

    // Exactly one advance, even where a stream reports a failure first and then still sends its
    // end message.
    EXPECT_EQ(host.advances, 1);
    if (c.fails) {
        auto* failure = dynamic_cast<FailurePage*>(host.current);
        ASSERT_NE(failure, nullptr);
        // After a failure the user can go back to the destination page; after a success there is
        // no way back.
        EXPECT_EQ(failure->previous(), &destination);
        EXPECT_EQ(host.heading, "Installation had errors");
    } else {
        auto* success = dynamic_cast<SuccessPage*>(host.current);
        ASSERT_NE(success, nullptr);
        EXPECT_EQ(success->previous(), nullptr);
    }
    EXPECT_EQ(uitest::shownText(label("titleLabel")), c.title);
    EXPECT_EQ(uitest::shownText(label("detailLabel")), c.detail);
    EXPECT_EQ(bar()->maximum(), c.maximum);
    if (c.value >= 0) {
        EXPECT_EQ(bar()->value(), c.value);
    }
    EXPECT_NE(err.find(c.errorOutput), std::string::npos) << err;
}

// 'F' does not stop the reading: later titles and progress still show, but a following '$' no
// longer makes the run a success. A stream that ends without '$' also fails, whether between
// messages or inside one. An unknown tag stops the reading, so "unread" never replaces "Copying";
// the byte 0xc8 is 200, reported as a signed byte: 200 - 256 = -56. Until an 'M' arrives the
// maximum is 0 and the bar is indeterminate, and a second 'M' replaces the first.
const StreamCase kStreamCases[] = {
    {"MaximumProgressEnd", Stream().integer('M', 10).integer('P', 5).tag('$').bytes(), false,
     "Preparing to Install", "Preparing", 10, 5, ""},
    {"EndOnly", Stream().tag('$').bytes(), false, "Preparing to Install", "Preparing", 0, -1, ""},
    {"FailedThenMoreMessagesThenEnd",
     Stream()
         .integer('M', 10)
         .tag('F')
         .text('T', "Installing")
         .text('D', "Verifying...")
         .integer('P', 7)
         .tag('$')
         .bytes(),
     true, "Installing", "Verifying...", 10, 7, "FAILED!\n"},
    {"FailedThenTheStreamEnds", Stream().integer('M', 10).tag('F').bytes(), true, "Preparing to Install",
     "Preparing", 10, -1, "FAILED!\n"},
    {"EndsWithoutAnything", "", true, "Preparing to Install", "Preparing", 0, -1,
     "ended before its end message"},
    {"EndsInsideATitle", Stream().text('T', "Installing 1.8.4 Update").bytes().substr(0, 8), true,
     "Preparing to Install", "Preparing", 0, -1, "ended inside a message"},
    {"EndsInsideAnInteger", Stream().integer('M', 10).bytes().substr(0, 3), true, "Preparing to Install",
     "Preparing", 0, -1, "ended inside a message"},
    {"UnknownTagStopsReading", Stream().text('D', "Copying").raw("\xc8").text('D', "unread").tag('$').bytes(),
     true, "Preparing to Install", "Copying", 0, -1, "Invalid byte received: -56\nFAILED!\n"},
    {"EmptyTitle", Stream().text('T', "").tag('$').bytes(), false, "", "Preparing", 0, -1, ""},
    {"SecondMaximum",
     Stream().integer('M', 10).integer('P', 3).integer('M', 40).integer('P', 20).tag('$').bytes(), false,
     "Preparing to Install", "Preparing", 40, 20, ""},
    {"MarkupInTheHelpersTextsIsShownAsItIs",
     Stream()
         .text('T', "Installing <b>Games")
         .text('D', "Copying amp&lt;x&gt; <img src=x>pic")
         .tag('$')
         .bytes(),
     false, "Installing <b>Games", "Copying amp&lt;x&gt; <img src=x>pic", 0, -1, ""},
    {"DebugTextsGoToTheErrorOutput",
     Stream().text('G', "/tmp/x does not exist.").text('G', "second").tag('$').bytes(), false,
     "Preparing to Install", "Preparing", 0, -1, "/tmp/x does not exist.\nsecond\n"},
};

// Each row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Streams, StreamOutcome, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressPageTest, WhileRunningNothingLeadsAwayAndUpdatesArriveAsTheyAreRead) {
    useFakeHelper();
    enter();
    EXPECT_EQ(page->previous(), nullptr);
    EXPECT_EQ(host.heading, "Performing Installation");
    EXPECT_FALSE(host.continueEnabled);
    EXPECT_FALSE(host.quitAllowed);
    EXPECT_EQ(bar()->geometry(), QRect(6, 146, 400, 20));
    EXPECT_EQ(label("titleLabel")->geometry(), QRect(7, 110, 400, 24));
    EXPECT_EQ(label("detailLabel")->geometry(), QRect(9, 176, 400, 20));

    // The pipe stays open after these bytes, so the checks that follow see a page in the middle of
    // its run.
    write(outWrite, Stream().integer('M', 10).text('T', "Installing Mapmaking Tools").integer('P', 4).bytes(),
          false);
    // The progress value is the last of the three messages. Once it shows 4, the title before it
    // has been handled too and needs no wait of its own.
    ASSERT_TRUE(waitFor([&] { return bar()->value() == 4; }));
    EXPECT_EQ(label("titleLabel")->text(), "Installing Mapmaking Tools");
    EXPECT_EQ(host.advances, 0);
    EXPECT_FALSE(host.quitAllowed);
    EXPECT_EQ(host.current, page.get());

    write(outWrite, Stream().tag('$').bytes(), true);
    write(errWrite, "", true);
    runToEnd();
    EXPECT_TRUE(host.quitAllowed);
    EXPECT_EQ(host.heading, "Installation completed successfully");
}

TEST_F(ProgressPageTest, TheHelpersErrorOutputIsEchoedLineByLine) {
    useFakeHelper();
    testing::internal::CaptureStderr();
    enter();
    // Holds each kind of line end: "\r\n", a lone "\r" and a lone "\n" end one line each, the
    // blank line is kept, and "four" is echoed although nothing ends it.
    write(errWrite, "one\r\ntwo\rthree\n\nfour", true);
    write(outWrite, Stream().tag('$').bytes(), true);
    runToEnd();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(errorAsked);
    EXPECT_NE(err.find("one\ntwo\nthree\n\nfour\n"), std::string::npos) << err;
    EXPECT_NE(dynamic_cast<SuccessPage*>(host.current), nullptr);
}

TEST(StreamEchoThread, ACarriageReturnAndLineFeedSplitAcrossReadsEndOneLine) {
    // One byte a read, so the line feed of "\r\n" comes in a read of its own.
    struct ByteAtATime : testsupport::MemoryInputStream {
        using MemoryInputStream::MemoryInputStream;
        // Ignores the length asked for and reads a single byte, so the echo has to remember a "\r"
        // from one read to the next.
        int read(uint8_t* buffer, int offset, int) override {
            return MemoryInputStream::read(buffer, offset, 1);
        }
    } in("a\r\nb\xff\n");
    testing::internal::CaptureStderr();
    StreamEchoThread::echo(in);
    // "\r\n" gives one line end, not two, and the byte 0xff, which is not valid UTF-8, comes out
    // as the replacement character U+FFFD in its three bytes.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a\nb\xef\xbf\xbd\n");
}

TEST_F(ProgressPageTest, AHelperThatCannotBeStartedLeadsToTheFailurePageAtOnce) {
    struct Row {
        const char* name;
        InstallProgressPage::HelperStarter starter;
        const char* errorOutput;
    };
    // The two ways a start can fail: the starter returns no process, or it throws. Both must lead
    // to the same failure page.
    const Row rows[] = {
        {"none", [](const StepList&) { return std::unique_ptr<Process>(); }, ""},
        {"error", [](const StepList&) -> std::unique_ptr<Process> { throw IoError("helper start refused"); },
         "helper start refused"},
    };
    released = true; // no process is ever made
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InstallProgressPage::setHelperStarterForTesting(row.starter);
        RecordingHost rowHost;
        testing::internal::CaptureStderr();
        // A local page rather than the fixture's, so TearDown does not wait for it; the wait below
        // has to finish before the page goes out of scope.
        InstallProgressPage rowPage(&destination, *plan);
        rowHost.show(&rowPage);
        ASSERT_TRUE(waitFor([&] { return rowPage.workerEnded(); }));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rowHost.advances, 1);
        ASSERT_NE(dynamic_cast<FailurePage*>(rowHost.current), nullptr);
        EXPECT_EQ(rowHost.current->previous(), &destination);
        EXPECT_NE(err.find(row.errorOutput), std::string::npos) << err;
    }
}

TEST_F(ProgressPageTest, APrivilegedHelperIsReadWithoutAskingForAnErrorStream) {
    int channel[2];
    // One socket carries both directions, as the privileged process is given the same descriptor
    // for reading and writing.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
    const std::string end = Stream().integer('M', 1).integer('P', 1).tag('$').bytes();
    // Written in full before the page starts. The bytes stay readable after this end is closed,
    // and the reader then meets the end of the stream.
    ASSERT_EQ(::write(channel[1], end.data(), end.size()), static_cast<ssize_t>(end.size()));
    ::close(channel[1]);
    InstallProgressPage::setHelperStarterForTesting([&](const StepList&) -> std::unique_ptr<Process> {
        return std::make_unique<AuthProcess>("Installer", channel[0], channel[0]);
    });
    // No FakeHelper takes part, so the flag TearDown waits for is set by hand.
    released = true;
    enter();
    ASSERT_TRUE(waitFor([&] { return page->workerEnded(); }));
    // The privileged process has no error stream: asking for one would have failed the run.
    EXPECT_NE(dynamic_cast<SuccessPage*>(host.current), nullptr);
    EXPECT_EQ(bar()->value(), 1);
}

TEST_F(ProgressPageTest, TheStepListIsTakenWhenThePageIsMade) {
    useFakeHelper();
    enter();
    write(outWrite, Stream().tag('$').bytes(), true);
    write(errWrite, "", true);
    runToEnd();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(startedWith, plan->steps()->size());
    // Keeps the comparison above from passing on two empty lists.
    EXPECT_GT(startedWith, 0u);
}

TEST_F(ProgressPageTest, AnErrorWhileThePlanBuildsItsListPassesOutOfTheConstruction) {
    // This plan installs from a disc but has been given none, so building its step list throws.
    InstallPlan noDisc(kInstallFromDisc, dir / "fresh", false);
    released = true;
    // The exception must reach the code that makes the page; it is not turned into a failure page,
    // as a failed start is.
    EXPECT_THROW(InstallProgressPage(&destination, noDisc), std::exception);
}

TEST_F(ProgressPageTest, ARealHelperInstallsTheToolsAndTheSuccessPageFollows) {
    released = true;
    // No starter was installed, so the page starts its real helper here, and the wait below gets a
    // much longer limit.
    enter();
    ASSERT_TRUE(waitFor([&] { return page->workerEnded(); }, 120000));
    ASSERT_NE(dynamic_cast<SuccessPage*>(host.current), nullptr) << host.heading.toStdString();
    EXPECT_TRUE(support::exists(dir / "game/Map Editor.app"));
    EXPECT_EQ(bar()->value(), bar()->maximum());
    // Rules out a bar that never received a maximum, for which the comparison above would say
    // little.
    EXPECT_GT(bar()->maximum(), 0);
    // The finished helper has been reaped: no zombie of it stays behind.
    EXPECT_EQ(zombieChildren("Installer"), 0);
}

} // namespace
