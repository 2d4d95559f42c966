// The success and failure pages: content, buttons, the end of the wizard and the success sound.

#include "RecordingLauncher.h"
#include "UiTestSupport.h"
#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/resources/InstallerResources.h"
#include "ui/FailurePage.h"
#include "ui/SuccessPage.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>

using namespace tarnhold;
using uitest::RecordingHost;

namespace {

// Routes the success page's sound into a recorder and supplies a host and a page to go back to.
// The tests build a result page, read its labels, or hand it to the host, whose show calls
// enterPage and keeps what the page set. The launcher is one static pointer shared by the success
// pages, installed before each test and cleared after it. A sound starts only from the event loop,
// so a test that looks for it must run that loop first.
class ResultPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::loadCatalogueOnce();
        SuccessPage::setSoundLauncherForTesting(&sound);
    }
    void TearDown() override {
        QCoreApplication::processEvents(); // a sound still queued plays into this test's launcher
        SuccessPage::setSoundLauncherForTesting(nullptr);
    }
    static QLabel* label(WizardPage& page, const char* name) { return page.findChild<QLabel*>(name); }

    support::RecordingLauncher sound;
    uitest::StandInPage destination;
    RecordingHost host;
};

TEST_F(ResultPageTest, EachPageShowsItsContentAndCloseEndsTheWizard) {
    struct Row {
        const char* name;
        // Gives a raw pointer that the loop takes over in a unique_ptr; the success row ignores
        // its argument because that page has no way back.
        std::function<WizardPage*(WizardPage* destination)> make;
        bool goesBack;
        int picture;
        const char* title;
        const char* heading;
        bool continueDefault;
        int textLeft;
    };
    const Row rows[] = {
        {"success", [](WizardPage*) { return new SuccessPage(nullptr); }, false,
         InstallerResources::SUCCESS_PICTURE, "Install Succeeded", "Installation completed successfully",
         true, 0},
        {"failure", [](WizardPage* back) { return new FailurePage(back); }, true, InstallerResources::WARNING,
         "Install Failed", "Installation had errors", false, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh host for each row, so a heading or an ended flag left by the first row cannot
        // satisfy the second.
        RecordingHost rowHost;
        std::unique_ptr<WizardPage> page(row.make(&destination));
        rowHost.show(page.get());
        EXPECT_EQ(page->previous(), row.goesBack ? &destination : nullptr);
        EXPECT_EQ(rowHost.heading, row.heading);
        EXPECT_EQ(rowHost.continueText, "Close");
        EXPECT_TRUE(rowHost.continueEnabled);
        EXPECT_EQ(rowHost.continueDefault, row.continueDefault);

        QLabel* picture = label(*page, "pictureLabel");
        EXPECT_EQ(
            picture->pixmap().toImage(),
            InstallerResources::image(row.picture)->convertToFormat(picture->pixmap().toImage().format()));
        QLabel* title = label(*page, "titleLabel");
        EXPECT_EQ(title->text(), row.title);
        EXPECT_EQ(title->font(), InstallerResources::font(InstallerResources::BOLD, 24));
        QLabel* text = label(*page, "textLabel");
        EXPECT_EQ(text->font(), InstallerResources::font(InstallerResources::PLAIN, 13));

        // Stacked from the top with their borders, each centred across the page.
        page->resize(418, 331);
        page->show();
        QCoreApplication::processEvents();
        // The labels may sit in nested parents, so positions are mapped to the page before they
        // are compared.
        auto frame = [&](QWidget* w) { return QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size()); };
        EXPECT_EQ(frame(picture).top(), 34);
        // QRect::bottom is the last row inside the rectangle, hence the + 1: a picture 64 high at
        // 34 has its bottom at 97, and the title starts at 110.
        EXPECT_EQ(frame(title).top(), frame(picture).bottom() + 1 + 12);
        EXPECT_EQ(frame(text).top(), frame(title).bottom() + 1 + 28);
        EXPECT_EQ(frame(text).left() - frame(text->parentWidget()).left(), row.textLeft);
        // 209 is half of the page's 418; one pixel is allowed because centres are whole numbers.
        // The text's parent is measured, since the failure text starts 40 pixels inside it.
        for (QWidget* centred : {picture->parentWidget(), static_cast<QWidget*>(title), text->parentWidget()})
            EXPECT_LE(std::abs(frame(centred).center().x() - 209), 1);

        rowHost.pressContinue();
        EXPECT_TRUE(rowHost.ended);
    }
}

TEST_F(ResultPageTest, OnlyTheFailureTextIsBrokenAndNoLineIsWiderThan350InItsFont) {
    SuccessPage success(nullptr);
    EXPECT_EQ(label(success, "textLabel")->text(), "The software was sucessfully installed.");

    FailurePage failure(&destination);
    QString wrapped = label(failure, "textLabel")->text();
    ASSERT_TRUE(wrapped.startsWith("<html>") && wrapped.endsWith("</html>")) << wrapped.toStdString();
    // Drops the 6 characters of the opening tag and the 7 of the closing one, 13 together, before
    // splitting at the breaks.
    QStringList lines = wrapped.mid(6, wrapped.size() - 13).split("<br>");
    EXPECT_GE(lines.size(), 2);
    QFontMetrics shown(InstallerResources::font(InstallerResources::PLAIN, 13));
    for (const QString& line : lines)
        EXPECT_LE(shown.horizontalAdvance(line), 350) << line.toStdString();
    // The trailing blank belongs to the result: wrapping puts a blank after each word, the last
    // one included.
    EXPECT_EQ(lines.join(""),
              "The software could not be installed. You may wish to retry the installation using "
              "different options. ");
}

TEST_F(ResultPageTest, TheSuccessSoundStartsAfterTheSwitchWithTheSoundsAbsolutePath) {
    SuccessPage page(nullptr);
    host.show(&page);
    EXPECT_TRUE(sound.commands.empty()); // queued behind the page switch
    ASSERT_TRUE(uitest::waitFor([&] { return !sound.commands.empty(); }));
    const Command expected{compat::tools::kAfplay, InstallerResources::successSound().file};
    EXPECT_EQ(sound.commands, std::vector<Command>{expected});
    // The comparison above would also hold for a relative path on both sides, so the leading slash
    // is checked separately.
    EXPECT_EQ(expected[1].front(), '/');
}

TEST_F(ResultPageTest, APlayerThatCannotBeStartedIsOnlyPrintedInOneLine) {
    struct Refusing : ProcessLauncher {
        std::unique_ptr<Process> startProcess(const Command& command, const LaunchOptions&) override {
            throw IoError("Cannot run program \"" + command[0] + "\": No such file or directory");
        }
    } refusing;
    SuccessPage::setSoundLauncherForTesting(&refusing);
    SuccessPage page(nullptr);
    testing::internal::CaptureStderr();
    host.show(&page);
    // The condition holds at once, so this only makes waitFor's final pass over the events. That
    // runs the queued start while the capture and the local launcher still exist.
    uitest::waitFor([] { return true; });
    std::string err = testing::internal::GetCapturedStderr();
    // One line, without the call trace.
    EXPECT_EQ(err, "IoError: Cannot run program \"" + std::string(compat::tools::kAfplay) +
                       "\": No such file or directory\n");
    EXPECT_EQ(host.heading, "Installation completed successfully");
}

} // namespace
