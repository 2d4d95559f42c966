// The first pages in the real wizard panel: welcome, type page, back and forward again, and on to
// the destination page of the choice.

#include "TestVolumes.h"
#include "UiTestSupport.h"
#include "engine/plan/ReleaseTables.h"
#include "ui/CdDestinationPage.h"
#include "ui/InstallTypePage.h"
#include "ui/UpdateDestinationPage.h"
#include "ui/WelcomePage.h"
#include "ui/WizardPanel.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace tarnhold;

namespace {

const QString kWelcome = "Welcome to the Tarnhold II 1.8.4 Installer";

TEST(WizardFlow, WelcomeThenTypePageThenBackAndForwardAgain) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::loadCatalogueOnce();
    uitest::MessageLog log;
    support::TestVolumes volumes; // no disc
    WizardPanel panel;
    panel.resize(panel.sizeHint());
    auto* welcome = new WelcomePage(nullptr);
    panel.showPage(welcome, true);
    panel.show();
    QDir().mkpath(TEST_BINARY_DIR "/screenshots");
    EXPECT_TRUE(panel.grab().save(TEST_BINARY_DIR "/screenshots/wizard-welcome.png"));
    EXPECT_EQ(panel.heading(), kWelcome);
    EXPECT_FALSE(panel.goBackButton()->isEnabled());

    panel.onButton(panel.continueButton());
    auto* typePage = dynamic_cast<InstallTypePage*>(panel.currentPage());
    ASSERT_TRUE(typePage);
    EXPECT_EQ(panel.stepIndex(), 1);
    EXPECT_EQ(panel.heading(), kWelcome); // the type page sets none
    EXPECT_TRUE(panel.goBackButton()->isEnabled());
    EXPECT_TRUE(panel.continueButton()->isEnabled());
    EXPECT_FALSE(typePage->discChoice()->isChecked());

    EXPECT_TRUE(panel.grab().save(TEST_BINARY_DIR "/screenshots/wizard-install-type.png"));

    // The disc choice without a disc: the page stays.
    typePage->discChoice()->click();
    panel.onButton(panel.continueButton());
    EXPECT_EQ(panel.currentPage(), typePage);
    EXPECT_EQ(log.messages, QStringList{"Please insert a Tarnhold II CD."});

    // A disc now: a new type page made from the welcome page preselects it.
    volumes.addDisc("Tarnhold II", {tarnhold::TAG_NAMES.begin(), tarnhold::TAG_NAMES.end()});
    panel.onButton(panel.goBackButton());
    EXPECT_EQ(panel.currentPage(), welcome);
    panel.onButton(panel.continueButton());
    auto* second = dynamic_cast<InstallTypePage*>(panel.currentPage());
    ASSERT_TRUE(second);
    EXPECT_NE(second, typePage);
    EXPECT_TRUE(second->discChoice()->isChecked());

    panel.onButton(panel.continueButton());
    EXPECT_TRUE(dynamic_cast<CdDestinationPage*>(panel.currentPage()));
    EXPECT_EQ(panel.stepIndex(), 2);

    // Back on the same type page, its selection as left; the update choice this time.
    panel.onButton(panel.goBackButton());
    ASSERT_EQ(panel.currentPage(), second);
    EXPECT_TRUE(second->discChoice()->isChecked());
    second->findChildren<QRadioButton*>()[1]->click();
    panel.onButton(panel.continueButton());
    EXPECT_TRUE(dynamic_cast<UpdateDestinationPage*>(panel.currentPage()));
    EXPECT_EQ(log.messages.size(), 1);
}

} // namespace
