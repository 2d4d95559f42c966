// The disc destination page: its space sentence, the folder test of its chooser and of Continue,
// and the plan it builds.

#include "ui/CdDestinationPage.h"

#include "engine/base/Errors.h"
#include "engine/plan/InstallerPaths.h"
#include "engine/plan/ReleaseTables.h"
#include "ui/DestinationChooserPanel.h"
#include "ui/InstallerApplication.h"

#include "DestinationTestSupport.h"
#include "TestMount.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace tarnhold;
using namespace destination_test;
using uitest::MessageLog;
using uitest::RecordingHost;

namespace {

const std::string kReinsert = "Please re-insert the Tarnhold II CD and do not remove it\n"
                              "until the install has finished.";
const std::string kExists = "A \"Tarnhold II\" folder already exists at that location.";
const std::string kReadOnly = "Cannot install to selected directory - it is on a read-only volume.";

// A disc whose five tag files hold tagBytes bytes in all (sparse, so large sizes cost nothing).
void makeDisc(const std::string& volume, int64_t tagBytes) {
    support::makeDirs(volume + "/tags");
    int64_t rest = tagBytes;
    for (size_t i = 0; i < TAG_NAMES.size(); ++i) {
        const std::string file = volume + "/tags/" + std::string(TAG_NAMES[i]);
        const int64_t size = i + 1 < TAG_NAMES.size() ? std::min<int64_t>(rest, 1) : rest;
        support::writeFile(file, "");
        ASSERT_EQ(::truncate(file.c_str(), size), 0);
        rest -= size;
    }
}

class CdPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { support::loadCatalogueOnce(); }
    void SetUp() override {
        makeDisc(disc, 1000);
        support::makeDirs(games);
        page.enterPage(host);
    }
    void choose(const std::string& folder) { page.chooser()->setFolder(QString::fromStdString(folder)); }
    void eject() { support::removeTree(disc + "/tags"); }

    support::TempDir dir;
    std::string disc = dir / "Disc";
    std::string games = dir / "Games";
    MessageLog messages;
    RecordingHost host;
    CdDestinationPage page{nullptr, QString::fromStdString(disc)};
};

TEST_F(CdPage, PresetsApplicationsUncheckedByAnyTest) {
    ASSERT_TRUE(page.chooser()->folder());
    EXPECT_EQ(*page.chooser()->folder(), "/Applications");
    EXPECT_TRUE(page.toolsOption()->isChecked());
    EXPECT_EQ(words(page.summaryLabel()),
              "You have chosen to install Tarnhold II in the folder \"Applications\" on the volume \"" +
                  InstallerPaths::volumeName("/Applications") + "\".");
    EXPECT_TRUE(messages.texts().empty());
}

TEST(CdPageSpace, EachClickTogglesBetweenTheSizesWithAndWithoutTheTools) {
    support::loadCatalogueOnce();
    support::TempDir dir;
    // One byte short of a megabyte without the tools, so the tools archive crosses into the next.
    makeDisc(dir / "Disc", 1048575 - archiveSize(InstallerResources::REQUIRED_ARCHIVE));
    RecordingHost host;
    CdDestinationPage page(nullptr, QString::fromStdString(dir / "Disc"));
    page.enterPage(host);
    const std::string with = "Installing Tarnhold II 1.8.4 requires 2 MB of space.";
    const std::string without = "Installing Tarnhold II 1.8.4 requires 1 MB of space.";
    EXPECT_EQ(words(page.spaceLabel()), with);
    page.toolsOption()->click();
    EXPECT_EQ(words(page.spaceLabel()), without);
    page.toolsOption()->click();
    EXPECT_EQ(words(page.spaceLabel()), with);

    // With the disc gone the plan cannot be built: the sentence stays and the error is printed.
    support::removeTree(dir / "Disc/tags");
    testing::internal::CaptureStderr();
    page.toolsOption()->click();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(words(page.spaceLabel()), with);
    EXPECT_NE(err.find("The game disc could not be found."), std::string::npos) << err;
}

struct ContinueCase {
    const char* name;
    std::function<std::string(const std::string& games, const std::string& disc)> prepare; // the folder
    bool leaves;
    std::vector<std::string> messages;
};
void PrintTo(const ContinueCase& c, std::ostream* os) {
    *os << c.name;
}

class CdPageContinue : public CdPage, public ::testing::WithParamInterface<ContinueCase> {};

// As root no plan needs escalation: these are the checks before that question.
TEST_P(CdPageContinue, ChecksInOrder) {
    choose(GetParam().prepare(games, disc));
    EXPECT_EQ(page.leavePage(), GetParam().leaves);
    EXPECT_EQ(messages.texts(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    , CdPageContinue,
    ::testing::Values(ContinueCase{"WritableFolder", [](auto& g, auto&) { return g; }, true, {}},
                      ContinueCase{"DiscEjected",
                                   [](auto& g, auto& d) {
                                       support::removeTree(d + "/tags");
                                       return g;
                                   },
                                   false,
                                   {kReinsert}},
                      ContinueCase{"DiscTestedBeforeTheFolder",
                                   [](auto& g, auto& d) {
                                       support::removeTree(d + "/tags");
                                       support::makeDirs(g + "/Tarnhold II");
                                       return g;
                                   },
                                   false,
                                   {kReinsert}},
                      ContinueCase{"FolderGone", [](auto& g, auto&) { return g + "/gone"; }, false, {}},
                      ContinueCase{"FolderIsAFile",
                                   [](auto& g, auto&) {
                                       support::writeFile(g + "/file", "x");
                                       return g + "/file";
                                   },
                                   false,
                                   {}},
                      ContinueCase{"TarnholdFolderThere",
                                   [](auto& g, auto&) {
                                       support::makeDirs(g + "/Tarnhold II");
                                       return g;
                                   },
                                   false,
                                   {kExists}},
                      ContinueCase{"TarnholdFileThere",
                                   [](auto& g, auto&) {
                                       support::writeFile(g + "/Tarnhold II", "x");
                                       return g;
                                   },
                                   false,
                                   {kExists}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdPage, ContinuePassesAgainOnceTheDiscIsBack) {
    choose(games);
    eject();
    EXPECT_FALSE(page.leavePage());
    makeDisc(disc, 1000);
    EXPECT_TRUE(page.leavePage());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kReinsert});
}

TEST_F(CdPage, ChooserTakesOnlyAFolderThatPassesAndShowsItInTheSummaryFirst) {
    choose(games);
    const std::string before = words(page.summaryLabel());
    support::makeDirs(dir / "Taken/Tarnhold II");
    EXPECT_FALSE(page.chooser()->acceptFolder(QString::fromStdString(dir / "Taken")));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{kExists});
    EXPECT_EQ(words(page.summaryLabel()), before);

    support::makeDirs(dir / "Free");
    EXPECT_TRUE(page.chooser()->acceptFolder(QString::fromStdString(dir / "Free")));
    EXPECT_NE(words(page.summaryLabel()).find("in the folder \"Free\""), std::string::npos);
    // Adopting the folder is the chooser's part, after the summary changed.
    EXPECT_EQ(*page.chooser()->folder(), QString::fromStdString(games));
}

TEST_F(CdPage, FolderOnAReadOnlyVolumeIsRefusedWhenPickedAndAtContinue) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    const std::string readOnly = dir / "ReadOnly";
    support::makeDirs(readOnly);
    support::TestMount mount(readOnly, "tmpfs", "size=1m");
    mount.remountReadOnly();
    EXPECT_FALSE(page.chooser()->acceptFolder(QString::fromStdString(readOnly)));
    choose(readOnly); // as a preset would be: taken without a test
    EXPECT_FALSE(page.leavePage());
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{kReadOnly, kReadOnly}));
}

} // namespace
