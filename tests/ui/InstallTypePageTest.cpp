// The installation-type page: preselection by the mounted disc, the disc check at Continue, and
// the destination page made for each choice.

#include "ui/InstallTypePage.h"
#include "TestVolumes.h"
#include "UiTestSupport.h"
#include "engine/plan/ReleaseTables.h"
#include "ui/CdDestinationPage.h"
#include "ui/MapToolsDestinationPage.h"
#include "ui/UpdateDestinationPage.h"
#include "ui/WelcomePage.h"

#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>
#include <sys/mount.h>
#include <typeinfo>

using namespace tarnhold;
using uitest::MessageLog;
using uitest::RecordingHost;

namespace {

// Drives an installation-type page directly, without the wizard window, through the calls the
// wizard would make: enterPage, then leavePage and nextPage for Continue. The fixture holds the
// welcome page, the recording host and the message log, and the tests read the page's radio
// buttons and those recorders afterwards. Tests that need a disc rerun themselves in a mount
// namespace and mount a made-up volume there. The last two tests look at geometry instead, at a
// fixed page size of 418 by 331.
const QString kInsertDisc = "Please insert a Tarnhold II CD.";

std::vector<std::string> longTags() {
    return {tarnhold::TAG_NAMES.begin(), tarnhold::TAG_NAMES.end()};
}

// Unmounts a disc that TestVolumes mounted; its own release later finds nothing to do.
void eject(const std::string& volume) {
    // MNT_DETACH takes the mount point away at once even if a file on it is still open, where a
    // plain umount2 would fail with EBUSY. A failed assertion returns from this helper alone; the
    // calling test goes on.
    ASSERT_EQ(::umount2(volume.c_str(), MNT_DETACH), 0);
    ::rmdir(volume.c_str());
}

class InstallTypePageTest : public testing::Test {
protected:
    // Must run before a page is built: without the loaded tools archive the page has two choices
    // and toolsChoice() is null, as the test without the archive shows.
    void SetUp() override { support::loadCatalogueOnce(); }

    // A type page behind the welcome page, entered as the wizard enters it.
    std::unique_ptr<InstallTypePage> enteredPage() {
        auto page = std::make_unique<InstallTypePage>(&welcome);
        page->enterPage(host);
        return page;
    }
    // Matches the full label and gives null when no button has it, so a changed text shows up as a
    // failed assertion on the pointer.
    static QRadioButton* choice(InstallTypePage& page, const QString& text) {
        for (auto* button : page.findChildren<QRadioButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    static QRadioButton* updateChoice(InstallTypePage& page) {
        return choice(page, "Upgrade existing Tarnhold II installation to version 1.8.4");
    }

    WelcomePage welcome{nullptr};
    RecordingHost host;
    MessageLog log;
};

TEST_F(InstallTypePageTest, ThreeChoicesWithTheirTextsAndNoHostChanges) {
    auto page = enteredPage();
    auto buttons = page->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(page->discChoice()->text(), "Install Tarnhold II 1.8.4 From CD");
    ASSERT_TRUE(updateChoice(*page));
    ASSERT_TRUE(page->toolsChoice());
    EXPECT_EQ(page->toolsChoice()->text(), "Install Tarnhold II Map Making Tools Only");
    EXPECT_FALSE(page->toolsChoice()->isChecked());
    EXPECT_EQ(page->previous(), &welcome);
    EXPECT_TRUE(host.heading.isEmpty());
    EXPECT_EQ(host.continueText, "Continue");
    EXPECT_TRUE(host.continueEnabled);

    // One group: choosing one clears the others.
    page->toolsChoice()->click();
    // Each isChecked() adds 0 or 1. Had the tools button been outside the group, the preselected
    // button would still be checked and the sum would be 2.
    int checked = 0;
    for (auto* button : buttons)
        checked += button->isChecked();
    EXPECT_EQ(checked, 1);
}

TEST_F(InstallTypePageTest, PreselectionFollowsTheDiscAtEntryOnly) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TestVolumes volumes;
    auto withoutDisc = enteredPage();
    EXPECT_FALSE(withoutDisc->discChoice()->isChecked());
    EXPECT_TRUE(updateChoice(*withoutDisc)->isChecked());

    const std::string disc = volumes.addDisc("TARNHOLD2", longTags());
    EXPECT_TRUE(updateChoice(*withoutDisc)->isChecked()); // inserting changes nothing on the page

    auto withDisc = enteredPage();
    EXPECT_TRUE(withDisc->discChoice()->isChecked());
    EXPECT_FALSE(updateChoice(*withDisc)->isChecked());
    EXPECT_FALSE(withDisc->toolsChoice()->isChecked());

    // The user switches the first page to the disc: Continue finds the disc inserted since.
    withoutDisc->discChoice()->click();
    EXPECT_TRUE(withoutDisc->leavePage());
    EXPECT_EQ(withoutDisc->cdVolume(), disc);
    // nextPage() hands over a page the caller must delete. Declared after withoutDisc, it is
    // destroyed before the page its previous() points to.
    std::unique_ptr<WizardPage> next(withoutDisc->nextPage());
    auto* cdPage = dynamic_cast<CdDestinationPage*>(next.get());
    ASSERT_TRUE(cdPage);
    EXPECT_EQ(cdPage->previous(), withoutDisc.get());
    EXPECT_TRUE(log.messages.isEmpty());
}

TEST_F(InstallTypePageTest, ContinueWithTheDiscChoiceNeedsTheDiscStillMounted) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TestVolumes volumes;
    const std::string first = volumes.addDisc("Tarnhold II", longTags());
    auto page = enteredPage();
    ASSERT_TRUE(page->discChoice()->isChecked());
    EXPECT_TRUE(page->leavePage());
    EXPECT_EQ(page->cdVolume(), first);

    eject(first);
    EXPECT_FALSE(page->leavePage());
    EXPECT_EQ(log.messages, QStringList{kInsertDisc});
    EXPECT_TRUE(page->discChoice()->isChecked());
    EXPECT_EQ(page->cdVolume(), first); // a failed check forgets nothing

    // Another choice is never refused, disc or not.
    updateChoice(*page)->click();
    EXPECT_TRUE(page->leavePage());

    // A disc under another name is found by a fresh scan.
    const std::string second = volumes.addDisc("Data Disc", longTags());
    // The update choice is still selected from the step above, so the disc must be chosen again
    // before leavePage() looks for one.
    page->discChoice()->click();
    EXPECT_TRUE(page->leavePage());
    EXPECT_EQ(page->cdVolume(), second);
    EXPECT_EQ(log.messages.size(), 1);
}

TEST_F(InstallTypePageTest, ContinueMakesANewPageOfTheKindSelectedNow) {
    auto page = enteredPage();
    const struct {
        QRadioButton* choice;
        const std::type_info& kind;
    } cases[] = {
        {updateChoice(*page), typeid(UpdateDestinationPage)},
        {page->toolsChoice(), typeid(MapToolsDestinationPage)},
        {updateChoice(*page), typeid(UpdateDestinationPage)},
    };
    // Keeps the earlier pages alive. If the first were deleted, the third could be allocated at
    // the same address and the comparison of made[0] with made[2] would fail for a correct page.
    std::vector<std::unique_ptr<WizardPage>> made;
    for (const auto& tc : cases) {
        tc.choice->click();
        ASSERT_TRUE(page->leavePage());
        made.emplace_back(page->nextPage());
        ASSERT_TRUE(made.back());
        // typeid of the dereferenced pointer gives the page's real class, and unlike dynamic_cast
        // it does not accept a derived one.
        EXPECT_EQ(typeid(*made.back()), tc.kind) << tc.choice->text().toStdString();
        EXPECT_EQ(made.back()->previous(), page.get());
    }
    EXPECT_NE(made[0].get(), made[2].get());
}

TEST(InstallTypePage, WithoutTheToolsArchiveOnlyTwoChoicesInThirdsOfThePage) {
    // A fresh process that never loads the catalogue has no tools archive.
    RERUN_TEST_AS(std::vector<std::string>{}, "");
    ASSERT_FALSE(InstallerResources::hasToolsArchive()) << "this process loaded the catalogue";
    RecordingHost host;
    InstallTypePage page(nullptr);
    page.enterPage(host);
    EXPECT_EQ(page.toolsChoice(), nullptr);
    ASSERT_EQ(page.findChildren<QRadioButton*>().size(), 2);

    page.resize(418, 331);
    page.show();
    const int disc = page.discChoice()->mapTo(&page, QPoint(0, 0)).y();
    const int update = page.findChildren<QRadioButton*>()[1]->mapTo(&page, QPoint(0, 0)).y();
    // 331 / 3 is 110 in integers, so distances from 108 to 112 pass.
    EXPECT_NEAR(update - disc, 331 / 3, 2);
    EXPECT_EQ(page.discChoice()->mapTo(&page, QPoint(0, 0)).x(), 8);

    std::unique_ptr<WizardPage> next(page.nextPage());
    EXPECT_TRUE(dynamic_cast<UpdateDestinationPage*>(next.get()));
}

// The page as it looks, saved for a look by eye; its choices must lie inside it, one per third.
TEST_F(InstallTypePageTest, ScreenshotOfThePage) {
    auto page = enteredPage();
    page->resize(418, 331);
    page->show();
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(418, 331));
    QDir().mkpath(TEST_BINARY_DIR "/screenshots");
    EXPECT_TRUE(shot.save(TEST_BINARY_DIR "/screenshots/install-type-page.png"));
    int row = 0;
    for (auto* button : page->findChildren<QRadioButton*>()) {
        const QRect bounds(button->mapTo(page.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(QRect(0, 0, 418, 331).contains(bounds)) << button->text().toStdString();
        // Multiplying before dividing gives the bands 0 to 109, 110 to 219 and 220 to 330.
        // QRect::bottom() is the last pixel row inside the rectangle, so the strict comparison
        // below keeps a button out of the next band.
        EXPECT_GE(bounds.top(), row * 331 / 3);
        EXPECT_LT(bounds.bottom(), (row + 1) * 331 / 3);
        ++row;
    }
}

} // namespace
