// What the three destination pages share: texts and bounds, the plan of each kind, the escalation
// question at Continue and the progress page that follows.

#include "ui/CdDestinationPage.h"
#include "ui/DestinationChooserPanel.h"
#include "ui/ExistingInstallChooserPanel.h"
#include "ui/InstallProgressPage.h"
#include "ui/MapToolsDestinationPage.h"
#include "ui/MapToolsOptionPanel.h"
#include "ui/UpdateDestinationPage.h"

#include "engine/base/Paths.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/plan/InstallerPaths.h"
#include "engine/plan/ReleaseTables.h"
#include "engine/steps/CreateDirectoryStep.h"

#include "DestinationTestSupport.h"
#include "PkexecStandIn.h"
#include "TestSupport.h"
#include "Tracer.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace tarnhold;
using namespace destination_test;
using uitest::makeGameFolder;
using uitest::MessageLog;
using uitest::RecordingHost;

namespace {

// A disc and a full installation in a fresh folder, and the pages made for them.
struct Places {
    // Must stay declared before disc and game: members are initialised in this order, and both of
    // their initialisers create folders inside dir.
    support::TempDir dir;
    // The comma expression first creates the folder with its tag files, then yields its path as
    // the value.
    std::string disc = (makeGameFolder(dir / "Disc"), dir / "Disc");
    std::string game = (makeGameFolder(dir / "Games/Tarnhold II"), dir / "Games/Tarnhold II");

    // Only the disc page, kind 'c', uses the disc folder; makePage ignores it for the other kinds.
    std::unique_ptr<DestinationPage> make(char kind) const { return makePage(kind, disc); }
};

// Each test gets its own Places, so a test may change permissions or files without affecting the
// next one. The catalogue is loaded for the whole suite, before the first page is made.
class DestinationPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { support::loadCatalogueOnce(); }
    Places places;
    MessageLog messages;
    RecordingHost host;
};

// What is expected of one page. options tells whether the page has the panel with the tools
// checkbox, and with it a fourth label.
struct LayoutCase {
    const char* name;
    char kind;
    const char* introduction;
    QRect introBounds;
    QRect chooserBounds;
    bool options;
    QRect spaceBounds;
    QRect summaryBounds;
};

TEST_F(DestinationPages, TextsAndBoundsOfEachPage) {
    const LayoutCase cases[] = {
        {"disc",
         'c',
         "Select the folder where you wish to install Tarnhold II.",
         {9, 0, 400, 50},
         {0, 62, 350, 48},
         true,
         {9, 219, 415, 50},
         {9, 259, 415, 50}},
        {"update",
         'u',
         "Select the Tarnhold II folder to be updated to version 1.8.4.",
         {9, 0, 400, 50},
         {0, 62, 350, 48},
         true,
         {9, 219, 415, 50},
         {9, 259, 415, 50}},
        {"tools",
         't',
         "Select the Tarnhold II folder where to install the Map Making Tools.",
         {9, 20, 400, 50},
         {0, 102, 350, 48},
         false,
         {9, 159, 415, 50},
         {9, 199, 415, 50}},
    };
    const QFont plain13 = InstallerResources::font(InstallerResources::PLAIN, 13);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's host, so that the heading and button text read below can only come
        // from this page.
        RecordingHost host;
        auto page = places.make(c.kind);
        page->enterPage(host);
        EXPECT_EQ(host.heading, "Select a Destination");
        EXPECT_EQ(host.continueText, "Install");
        // Without a layout the children stay exactly where the page puts them, so their absolute
        // bounds can be compared.
        EXPECT_EQ(page->layout(), nullptr);

        // Direct children only, which leaves out the labels inside the chooser and option panels.
        // They come in child order, so the introduction is first and the options heading, where
        // there is one, second.
        auto labels = page->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        // Introduction, space and summary, plus the options heading on the pages that have the
        // checkbox.
        ASSERT_EQ(labels.size(), c.options ? 4 : 3);
        EXPECT_EQ(labels[0]->text(), c.introduction);
        EXPECT_EQ(labels[0]->geometry(), c.introBounds);
        EXPECT_EQ(labels[0]->font(), plain13);
        ASSERT_TRUE(chooserOf(*page));
        EXPECT_EQ(chooserOf(*page)->geometry(), c.chooserBounds);

        auto* panel = page->findChild<MapToolsOptionPanel*>(QString(), Qt::FindDirectChildrenOnly);
        // The panel and the checkbox accessor must agree: both are there, or both are null on the
        // tools page.
        EXPECT_EQ(panel != nullptr, c.options);
        EXPECT_EQ(page->toolsOption() != nullptr, c.options);
        if (c.options) {
            EXPECT_EQ(labels[1]->text(), "Select installation options:");
            EXPECT_EQ(labels[1]->geometry(), QRect(9, 104, 400, 50));
            EXPECT_EQ(labels[1]->font(), plain13);
            EXPECT_EQ(panel->geometry(), QRect(39, 153, 325, 64));
            EXPECT_EQ(page->toolsOption()->text(), "Install Map Making Tools and Documentation");
            EXPECT_TRUE(page->toolsOption()->isChecked());
        }
        EXPECT_EQ(page->spaceLabel()->geometry(), c.spaceBounds);
        EXPECT_EQ(page->spaceLabel()->font(), QLabel().font());
        EXPECT_EQ(page->summaryLabel()->geometry(), c.summaryBounds);
        EXPECT_EQ(page->summaryLabel()->font(), plain13);
    }
}

TEST_F(DestinationPages, SpaceAndSummarySentencesOfEachPage) {
    // The expected sizes come from the catalogue's archives, so the sentences stay right when an
    // archive changes. megabytes() divides by 1048576, drops the fraction and adds 1: 0 bytes read
    // as 1 MB, and exactly 1048576 bytes as 2 MB.
    const int64_t required = archiveSize(InstallerResources::REQUIRED_ARCHIVE);
    const int64_t tools = archiveSize(InstallerResources::TOOLS_ARCHIVE);
    // Counted only for the disc page, whose plan also copies files from the disc. The other two
    // plans have no copy step.
    const int64_t tags = 5 * 3;
    const QString game = QString::fromStdString(places.game);
    struct Case {
        char kind;
        std::string space;
        std::string summary;
    } cases[] = {
        {'c', "Installing Tarnhold II 1.8.4 requires " + megabytes(tags + required + tools) + " of space.",
         "You have chosen to install Tarnhold II in the folder \"Tarnhold II\" on the volume \""},
        {'u',
         "Installing the Tarnhold II 1.8.4 update requires " + megabytes(required + tools) + " of space.",
         "You have chosen to update Tarnhold II in the folder \"Tarnhold II\" on the volume \""},
        {'t', "Installing Map Making Tools update requires " + megabytes(tools) + " of space.",
         "You have chosen to install Tarnhold II Map Making Tools in the folder \"Tarnhold II\" on the "
         "volume \""},
    };
    // Completes each summary sentence, including the quote left open after the word volume.
    const std::string volume = InstallerPaths::volumeName(places.game) + "\".";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto page = places.make(c.kind);
        page->enterPage(host);
        EXPECT_EQ(words(page->spaceLabel()), c.space);
        // The folder is passed in directly, so the sentence does not depend on what the chooser
        // found when the page was entered.
        page->refreshSummary(game);
        EXPECT_EQ(words(page->summaryLabel()), c.summary + volume);
        // Checked on the raw text, because words() strips the tag. It makes the label treat the
        // text as rich text, where <br> breaks a line.
        EXPECT_TRUE(page->summaryLabel()->text().startsWith("<html>"));
    }
}

// One line per step: its kind, the archive of an extraction.
std::vector<std::string> describe(const StepList& steps) {
    std::vector<std::string> out;
    for (const auto& step : steps) {
        // The kind alone would not tell the game's extraction from that of the tools, so the
        // archive's file name is added.
        if (auto* extract = dynamic_cast<const ExtractArchiveStep*>(step.get()))
            out.push_back("extract " + paths::lastComponent(extract->archivePath()));
        else
            out.push_back(step->kind());
    }
    return out;
}

// pathAfterFolder is what the page appends to the chosen folder. The disc page installs into a new
// "Tarnhold II" inside it, so choosing the existing game folder gives a path ending in "Tarnhold
// II/Tarnhold II"; the other pages work on the chosen folder itself.
struct PlanCase {
    const char* name;
    char kind;
    bool tools;
    std::string pathAfterFolder;
    std::vector<std::string> steps;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class DestinationPlans : public DestinationPages, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(DestinationPlans, KindPathAndToolsFollowThePage) {
    auto page = places.make(GetParam().kind);
    page->enterPage(host);
    // The tools page has no checkbox, so the case's tools value has no effect there.
    // ToolsAlwaysWithTools passes false and still expects the tools archive.
    if (page->toolsOption())
        page->toolsOption()->setChecked(GetParam().tools);
    auto plan = page->makePlan(QString::fromStdString(places.game));
    EXPECT_EQ(plan->installPath(), places.game + GetParam().pathAfterFolder);
    EXPECT_EQ(describe(*plan->steps()), GetParam().steps);
}

const std::string kMkdir = "CreateDirectoryStep", kCopy = "CopyFilesStep", kDelete = "DeleteFilesStep",
                  kOwn = "SetOwnerAndModeStep", kGame = "extract required.zip.7z",
                  kTools = "extract tools.zip.7z";

// The checkbox adds the same two steps to the disc and update plans: one more deletion and the
// extraction of the tools. The order matters as well as the number, since the whole list is
// compared. The empty prefix gives test names that end in, for example, "/DiscWithTools".
INSTANTIATE_TEST_SUITE_P(
    , DestinationPlans,
    ::testing::Values(
        PlanCase{"DiscWithTools",
                 'c',
                 true,
                 "/Tarnhold II",
                 {kMkdir, kMkdir, kCopy, kDelete, kGame, kTools, kOwn, kOwn}},
        PlanCase{"DiscWithoutTools", 'c', false, "/Tarnhold II", {kMkdir, kMkdir, kCopy, kGame, kOwn, kOwn}},
        PlanCase{"UpdateWithTools", 'u', true, "", {kMkdir, kDelete, kDelete, kGame, kTools, kOwn, kOwn}},
        PlanCase{"UpdateWithoutTools", 'u', false, "", {kMkdir, kDelete, kGame, kOwn, kOwn}},
        PlanCase{"ToolsAlwaysWithTools", 't', false, "", {kMkdir, kDelete, kTools, kOwn, kOwn}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list reaches the helper start as the plan of the folder and option at the time of Continue;
// after the failed start, the failure page leads back to the destination page.
TEST_F(DestinationPages, NextPageHandsTheFreshPlanToTheProgressPage) {
    std::optional<StepList> started;
    // The starter is set for the class, not for one page, so it serves the progress page of each
    // case below. It keeps the list it is given and returns no process, which counts as a failed
    // start.
    InstallProgressPage::setHelperStarterForTesting([&](const StepList& steps) {
        started = steps;
        return std::unique_ptr<Process>();
    });
    const struct {
        char kind;
        std::string game;
        std::vector<std::string> steps;
    } cases[] = {
        {'c', places.dir / "Tarnhold II", {kMkdir, kMkdir, kCopy, kGame, kOwn, kOwn}},
        {'u', places.game, {kMkdir, kDelete, kGame, kOwn, kOwn}},
        {'t', places.game, {kMkdir, kDelete, kTools, kOwn, kOwn}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Forgets the previous case's list, so that a start that never happens cannot pass on old
        // steps.
        started.reset();
        auto page = places.make(c.kind);
        page->enterPage(host);
        // The disc page is given the parent folder and adds "Tarnhold II" itself; the others are
        // given the game folder.
        const std::string folder = c.kind == 'c' ? places.dir.path() : places.game;
        // Folder and checkbox change after the page was entered, so a plan made on entry would
        // show the wrong directory or an unwanted tools extraction.
        chooserOf(*page)->setFolder(QString::fromStdString(folder));
        if (page->toolsOption())
            page->toolsOption()->setChecked(false);
        std::unique_ptr<WizardPage> next(page->nextPage());
        auto* progress = dynamic_cast<InstallProgressPage*>(next.get());
        ASSERT_NE(progress, nullptr);
        // No way back from the progress page while it works; only the failure page further down
        // has one.
        EXPECT_EQ(progress->previous(), nullptr);

        RecordingHost progressHost;
        progress->enterPage(progressHost);
        // The start happens on a worker, so started may be read only after that has ended.
        ASSERT_TRUE(uitest::waitFor([&] { return progress->workerEnded(); }, 5000));
        ASSERT_TRUE(started);
        EXPECT_EQ(describe(*started), c.steps);
        // The first step creates the folder being installed into, which shows that the chosen
        // folder reached the helper's list and not just the kinds of step.
        auto* mkdir = dynamic_cast<const CreateDirectoryStep*>(started->front().get());
        ASSERT_NE(mkdir, nullptr);
        EXPECT_EQ(mkdir->directory(), c.game);
        std::unique_ptr<WizardPage> failure(progress->nextPage());
        EXPECT_EQ(failure->previous(), page.get());
    }
    // Takes the starter away again, since it refers to the local variable started.
    InstallProgressPage::setHelperStarterForTesting(nullptr);
}

// Continue as an ordinary user, with a stand-in for the system's authentication: the rights are
// asked for only when the plan needs them, and the page stays while they are refused.
struct EscalationCase {
    const char* name;
    char kind;
};
void PrintTo(const EscalationCase& c, std::ostream* os) {
    *os << c.name;
}

class DestinationEscalation : public DestinationPages,
                              public ::testing::WithParamInterface<EscalationCase> {};

TEST_P(DestinationEscalation, AskedOnlyWhenNeededAndKeptUntilGranted) {
    RERUN_TEST_WITH_PKEXEC("deny", "grant");
    // The user's own folder: nothing to escalate. On the disc page the game folder goes inside it;
    // the other pages work on an installation the user may change.
    const bool disc = GetParam().kind == 'c';
    const std::string own = disc ? places.dir.path() : places.game;
    // The stand-in's folder belongs to root; a game folder without write permission is no better.
    const std::string closed = disc ? support::PkexecStandIn::folder() : places.game;

    auto page = places.make(GetParam().kind);
    page->enterPage(host);
    auto* chooser = chooserOf(*page);
    chooser->setFolder(QString::fromStdString(own));
    // A folder the user can write to lets the page go at once, and the count below proves that
    // nobody was asked.
    EXPECT_TRUE(page->leavePage());
    EXPECT_EQ(support::PkexecStandIn::timesAsked(), 0);

    if (!disc) {
        // Mode 0555 takes away writing but keeps reading and searching, so the folder still passes
        // as a full installation and only the missing rights can hold the page back.
        ASSERT_EQ(::chmod(places.game.c_str(), 0555), 0);
    }
    chooser->setFolder(QString::fromStdString(closed));
    EXPECT_FALSE(page->leavePage()); // refused
    EXPECT_EQ(support::PkexecStandIn::timesAsked(), 1);
    EXPECT_TRUE(page->leavePage()); // granted
    // The count below stays at 2, so this third attempt used the rights already granted instead of
    // asking again.
    EXPECT_TRUE(page->leavePage()); // kept for the rest of the process
    EXPECT_EQ(support::PkexecStandIn::timesAsked(), 2);
    EXPECT_TRUE(messages.texts().empty());
    // Gives write permission back, without which an ordinary user cannot remove what the folder
    // holds.
    if (!disc)
        ::chmod(places.game.c_str(), 0755);
}

// Another process of the same user that traces the interface would keep control over the rights: the
// page is refused them without a prompt, says why on the error output, and asks once the tracer is gone.
TEST_F(DestinationPages, ATracedInterfaceIsRefusedTheRightsWithoutAPrompt) {
    // A single answer is enough, because the traced attempt must not use it up.
    RERUN_TEST_WITH_PKEXEC("grant");
    auto page = places.make('u');
    page->enterPage(host);
    ASSERT_EQ(::chmod(places.game.c_str(), 0555), 0);
    chooserOf(*page)->setFolder(QString::fromStdString(places.game));
    {
        // Lives only to the end of this block, so the attempt after the block runs without a
        // tracer.
        support::Tracer tracer(::getpid());
        ASSERT_TRUE(tracer.attached);
        const std::string line = "Administrator rights refused: process " + std::to_string(tracer.pid) +
                                 " traces the installer.\n";
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(page->leavePage());
        // After the page's own line that the folder needs the rights: the refusal, once.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.ends_with(line)) << err;
        // First and last occurrence at the same position means the words appear once; that they
        // appear at all is shown by the check above.
        EXPECT_EQ(err.find("Administrator rights"), err.rfind("Administrator rights")) << err;
        EXPECT_EQ(support::PkexecStandIn::timesAsked(), 0);
    }
    // The earlier refusal is not remembered: the same page now asks, is granted the rights and may
    // be left.
    EXPECT_TRUE(page->leavePage());
    EXPECT_EQ(support::PkexecStandIn::timesAsked(), 1);
    EXPECT_TRUE(messages.texts().empty());
    ::chmod(places.game.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(, DestinationEscalation,
                         ::testing::Values(EscalationCase{"Disc", 'c'}, EscalationCase{"Update", 'u'},
                                           EscalationCase{"Tools", 't'}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
