// The welcome page: picture, heading, and a fresh type page behind it each time.

#include "ui/WelcomePage.h"
#include "UiTestSupport.h"
#include "ui/InstallTypePage.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

using namespace tarnhold;

// Builds the page with no predecessor, reads its single label, enters it through a recording host
// and asks it twice for the page that follows.
TEST(WelcomePage, ShowsThePictureSetsTheHeadingAndMakesANewTypePageEachTime) {
    support::loadCatalogueOnce();
    WelcomePage welcome(nullptr);
    EXPECT_EQ(welcome.previous(), nullptr);

    auto labels = welcome.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->pixmap().size(), InstallerResources::image(InstallerResources::WELCOME)->size());
    EXPECT_EQ(labels[0]->alignment(), Qt::AlignCenter);

    uitest::RecordingHost host;
    welcome.enterPage(host);
    EXPECT_EQ(host.heading, "Welcome to the Tarnhold II 1.8.4 Installer");
    EXPECT_EQ(host.continueText, "Continue");
    EXPECT_TRUE(host.continueEnabled);
    EXPECT_TRUE(welcome.leavePage());

    // The caller owns what nextPage returns. Both pages are kept alive together, because a freed
    // first page could lend its address to the second and make the comparison of pointers
    // meaningless.
    std::unique_ptr<WizardPage> first(welcome.nextPage());
    std::unique_ptr<WizardPage> second(welcome.nextPage());
    ASSERT_TRUE(dynamic_cast<InstallTypePage*>(first.get()));
    EXPECT_EQ(first->previous(), &welcome);
    EXPECT_NE(first.get(), second.get());
}
