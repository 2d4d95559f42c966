// How folder names and paths appear to a person: as they are, whatever markup characters they
// hold, on every label, tooltip and message that carries one; and a long name elided in the middle.

#include "ui/CdDestinationPage.h"
#include "ui/FolderChooserPanel.h"
#include "ui/InstallerApplication.h"
#include "ui/LiteralText.h"
#include "ui/MapToolsDestinationPage.h"
#include "ui/MessageBox.h"
#include "ui/UpdateDestinationPage.h"

#include "DestinationTestSupport.h"
#include "ShownText.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tarnhold;
using namespace destination_test;
using uitest::RecordingHost;

namespace {

// Checks that folder names and message texts reach the screen character for character, although Qt
// could read some of them as rich text. Names with markup are made as real folders and followed
// through the label, tooltip and summary of each kind of destination page. Right-to-left names,
// control characters, message boxes and overlong names have tests of their own. Where a label's
// visible text is compared, the widget is first sized, shown and given its pending events, because
// what fits depends on the laid-out width.
struct NameRow {
    const char* name;
    const char* folder;
};

// Each name becomes one folder on disk, so none may hold a slash. In the second row the entities
// must stay as typed: read as markup, "amp&lt;x&gt;" would show as "amp<x>".
const NameRow kNames[] = {
    {"bold tag", "<b>Games"},
    {"entities", "amp&lt;x&gt;"},
    {"ampersand and tags", "R&D <Games> <b>bold"},
    {"image tag", "<img src=x>pic"},
};

// The page on the screen at its size in the wizard, laid out.
void showLaidOut(QWidget& page) {
    page.resize(418, 331);
    page.show();
    // Delivers the pending layout and resize events; until then the label may not have its final
    // width.
    QApplication::processEvents();
}

TEST(FolderNameDisplay, NamesWithMarkupShowAsTheyAreOnEveryPage) {
    support::loadCatalogueOnce();
    support::TempDir dir;
    uitest::makeGameFolder(dir / "Disc");
    for (const NameRow& row : kNames) {
        const std::string path = dir / row.folder;
        support::makeDirs(path);
        const QString folder = QString::fromStdString(path);
        const QString name = QString::fromUtf8(row.folder);
        for (char kind : {'c', 'u', 't'}) {
            SCOPED_TRACE(std::string(row.name) + ", page " + kind);
            // A new host and page for each kind, so nothing carries over from the page before.
            RecordingHost host;
            auto page = makePage(kind, dir / "Disc");
            page->enterPage(host);
            FolderChooserPanel* chooser = chooserOf(*page);
            ASSERT_NE(chooser, nullptr);
            chooser->setFolder(folder);
            // The summary is brought up to date by this explicit call, with the same folder the
            // chooser was just given.
            page->refreshSummary(folder);
            showLaidOut(*page);

            EXPECT_EQ(uitest::shownText(chooser->folderLabel()), name);
            // The label's own shownText is the text after eliding, so being equal to the name
            // means that nothing was cut.
            EXPECT_EQ(chooser->folderLabel()->shownText(), name) << "short enough to show whole";
            EXPECT_EQ(uitest::shownToolTip(chooser->folderLabel()), folder);
            // The sentence as it reads, without the line breaks of its wrapping.
            const QString summary = uitest::shownText(page->summaryLabel()).remove('\n');
            EXPECT_TRUE(summary.contains(" in the folder \"" + isolated(name) + "\" on the volume \""))
                << summary.toStdString();
        }
    }
}

TEST(FolderNameDisplay, ARightToLeftNameIsIsolatedInsideTheSentencesQuotes) {
    // The second name ends in a digit and an exclamation mark, which have no strong direction of
    // their own. Without the isolating marks the sentence around them could move them to the wrong
    // side of the name.
    for (const char* utf8 : {"\u05e9\u05dc\u05d5\u05dd", "\u0628\u064a\u0627\u0646\u0627\u062a 2!"}) {
        const QString name = QString::fromUtf8(utf8);
        // The name stands in the path twice, as volume and as last folder, so both quoted places
        // in the sentence are checked at once.
        const QString summary =
            InstallerApplication::choiceSummary("/Volumes/" + name + "/Games/" + name, "update");
        SCOPED_TRACE(summary.toStdString());
        EXPECT_TRUE(summary.contains(" in the folder \"\u2068" + name + "\u2069\" on the volume \"\u2068" +
                                     name + "\u2069\"."));
    }
}

TEST(FolderNameDisplay, ControlCharactersShowAsASymbolOrASpaceOnOneLineAndTheNameWholeWhereItFits) {
    support::loadCatalogueOnce();
    support::TempDir dir;
    // A line feed and a carriage return each become one return symbol, so "\r\n" gives two; a tab,
    // an escape and a delete each become one space. The length therefore stays the same:
    // "a\tb\r\nc" has six characters and so has what is shown.
    const struct {
        const char* name;
        QString folder;
        QString shown;
    } rows[] = {
        {"newline", "l\n2", "l\u23ce2"},
        {"tab and carriage return", "a\tb\r\nc", "a b\u23ce\u23cec"},
        {"escape and delete", "x\x1b\x7fy", "x  y"},
    };
    // An ordinary name at the same panel size gives the height of one line to compare with.
    FolderChooserPanel plain;
    plain.setFolder(QString::fromStdString(dir / "plain"));
    plain.resize(350, 48);
    plain.show();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // These folders are never made on disk; the chooser shows the path it is given.
        const QString path = QString::fromStdString(dir.path()) + "/" + row.folder;
        FolderChooserPanel chooser;
        chooser.setFolder(path);
        chooser.resize(350, 48);
        chooser.show();
        QApplication::processEvents();
        FolderLabel* label = chooser.folderLabel();
        EXPECT_EQ(label->text(), row.shown);
        EXPECT_EQ(label->shownText(), row.shown) << "there is room for the whole name";
        EXPECT_EQ(label->height(), plain.folderLabel()->height()) << "one line, as any name";
        EXPECT_EQ(uitest::shownToolTip(label), QString::fromStdString(dir.path()) + "/" + row.shown);
        // The summary is given the raw path, so it has to replace the control characters itself.
        const QString summary = InstallerApplication::choiceSummary(path, "install Tarnhold II");
        EXPECT_TRUE(summary.contains("\"\u2068" + row.shown + "\u2069\"")) << summary.toStdString();
    }
}

TEST(FolderNameDisplay, AMessageShowsItsTextAsItIs) {
    const QString text = "Error: Resource 'background.jpg' not found (/tmp/<b>Games/R&D <img src=x>pic)!";
    QString shown;
    // Queued before showMessage because that call blocks until the box is closed. The timer fires
    // inside the box's own event loop, reads the text and accepts the box, which lets showMessage
    // return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Reads the text under the box's own format, so a box set to rich text would lose its tags
        // here and fail the comparison.
        shown = uitest::shownText(box->text(), box->textFormat());
        box->accept();
    });
    showMessage(nullptr, text);
    EXPECT_EQ(shown, text);
}

TEST(FolderNameDisplay, ALongNameIsElidedInTheMiddleBeforeTheBrowseButton) {
    support::loadCatalogueOnce();
    // The name has 98 characters (6 + 40 + 8 + 40 + 4), too many for a panel 350 pixels wide that
    // also holds a button. The different beginning and end show where the cut was made.
    const QString name = "Begin " + QString(40, 'w') + " middle " + QString(40, 'm') + " End";
    const QString path = "/Volumes/Data/" + name;
    FolderChooserPanel chooser;
    chooser.setFolder(path);
    chooser.resize(350, 48);
    chooser.show();
    QApplication::processEvents();

    FolderLabel* label = chooser.folderLabel();
    auto* browse = chooser.findChild<QPushButton*>();
    ASSERT_NE(browse, nullptr);
    // Both rectangles are mapped to the chooser's coordinates, so they can be compared whatever
    // the parent of either widget.
    const QRect labelPlace(label->mapTo(&chooser, QPoint(0, 0)), label->size());
    const QRect browsePlace(browse->mapTo(&chooser, QPoint(0, 0)), browse->size());
    EXPECT_LE(labelPlace.right(), browsePlace.left()) << "the button never covers the name";
    EXPECT_GE(labelPlace.left(), 0);
    // QRect::right() is the last column inside the rectangle, hence the width less one.
    EXPECT_LE(browsePlace.right(), chooser.width() - 1);

    const QString shown = label->shownText();
    EXPECT_TRUE(shown.startsWith("Begin ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" End")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), name.size());
    // Eliding changes only what is painted; the label still holds the full name.
    EXPECT_EQ(label->text(), name);
    EXPECT_EQ(uitest::shownToolTip(label), path) << "the whole path stays in the tooltip";
}

} // namespace
