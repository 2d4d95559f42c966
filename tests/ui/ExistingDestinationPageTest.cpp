// The update and tools pages: a found installation or none, the summary following the chooser,
// and Continue only with a full installation.

#include "ui/ExistingInstallChooserPanel.h"
#include "ui/MapToolsDestinationPage.h"
#include "ui/UpdateDestinationPage.h"

#include "engine/plan/ReleaseTables.h"

#include "DestinationTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace tarnhold;
using namespace destination_test;
using uitest::makeGameFolder;
using uitest::MessageLog;
using uitest::RecordingHost;

namespace {

// The pages search the home folder for an installation: it is a fresh folder here.
class ExistingPages : public ::testing::TestWithParam<char> {
protected:
    static void SetUpTestSuite() { support::loadCatalogueOnce(); }

    // Makes the page for the parameter and enters it with the fixture's host. A folder that the
    // page should find by itself must exist before this call.
    std::unique_ptr<ExistingDestinationPage> enter() {
        std::unique_ptr<ExistingDestinationPage> page;
        if (GetParam() == 'u')
            page = std::make_unique<UpdateDestinationPage>(nullptr);
        else
            page = std::make_unique<MapToolsDestinationPage>(nullptr);
        page->enterPage(host);
        return page;
    }

    // Must stay declared before homeVar, whose initialiser reads its path.
    support::TempDir dir;
    uitest::ScopedEnv homeVar{"HOME", dir.path()};
    MessageLog messages;
    RecordingHost host;
};

TEST_P(ExistingPages, WithoutAnInstallationNothingIsChosenAndContinueWaits) {
    auto page = enter();
    EXPECT_FALSE(page->chooser()->folder());
    EXPECT_FALSE(host.continueEnabled);
    EXPECT_EQ(page->summaryLabel()->text(), "");
    // The size of a plan for "/tmp" stands in.
    EXPECT_TRUE(words(page->spaceLabel())
                    .ends_with(" requires " + page->makePlan("/tmp")->requiredSpaceText() + " of space."))
        << words(page->spaceLabel());
    // Continue is already disabled, but the page also holds by itself: it may not be left, and it
    // gives no next page.
    EXPECT_FALSE(page->leavePage());
    EXPECT_EQ(page->nextPage(), nullptr);
    EXPECT_TRUE(messages.texts().empty());
}

// The game folder lies in one of the places the chooser searches below HOME, and it is created
// before the page is entered. No folder is set by hand, so the enabled Continue and the summary
// both come from the search.
TEST_P(ExistingPages, AFoundInstallationIsPresetAndSummarised) {
    const std::string game = dir / "Games/Tarnhold II";
    makeGameFolder(game);
    auto page = enter();
    ASSERT_TRUE(page->chooser()->folder());
    EXPECT_EQ(*page->chooser()->folder(), QString::fromStdString(game));
    EXPECT_TRUE(host.continueEnabled);
    EXPECT_NE(words(page->summaryLabel()).find(" in the folder \"Tarnhold II\" on the volume \""),
              std::string::npos);
    EXPECT_TRUE(page->leavePage());
}

TEST_P(ExistingPages, TheSummaryFollowsEachAcceptedFolderOnly) {
    auto page = enter();
    // Neither the name nor the place is one the search looks for. Full tag files are enough for a
    // folder that the user chooses.
    const std::string other = dir / "Other Game";
    makeGameFolder(other);
    support::makeDirs(dir / "Empty");
    // A refused folder leaves the summary as it was, here still empty.
    EXPECT_FALSE(page->chooser()->acceptFolder(QString::fromStdString(dir / "Empty")));
    EXPECT_EQ(page->summaryLabel()->text(), "");
    EXPECT_TRUE(page->chooser()->acceptFolder(QString::fromStdString(other)));
    EXPECT_NE(words(page->summaryLabel()).find("in the folder \"Other Game\""), std::string::npos);
}

TEST_P(ExistingPages, ContinueRefusesAFolderThatIsNoLongerAFullInstallation) {
    const std::string game = dir / "Games/Tarnhold II";
    makeGameFolder(game);
    auto page = enter();
    // One tag file goes after the page has already accepted the folder, so only a new look at the
    // disk in leavePage can notice it.
    support::removeTree(game + "/tags/" + std::string(TAG_NAMES[2]));
    EXPECT_FALSE(page->leavePage());
    // The refusal is silent: the page simply stays, without a message.
    EXPECT_TRUE(messages.texts().empty());
}

// The empty prefix and the name function give test names that end in "/Update" and "/Tools".
INSTANTIATE_TEST_SUITE_P(, ExistingPages, ::testing::Values('u', 't'), [](const auto& info) {
    return std::string(info.param == 'u' ? "Update" : "Tools");
});

} // namespace
