// Dropping folders onto the chooser's label: the drop rule, the drag border, and targets without
// a parent.

#include "ui/FileDrop.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ui/FolderChooserPanel.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tarnhold;

namespace {

// Sends hand-made drag enter, leave and drop events to the chooser's label and checks which paths
// reach the acceptance hook and when the drag border comes and goes. The chooser under test
// records each question and says yes, so its list shows exactly what a drop offered. A drop event
// is sent only after the label took the enter event with the same data. The fixture supplies the
// folders, bundles and file on disk, and after each test it moves Qt's remembered drop target away
// from the label.
class CountingChooser : public FolderChooserPanel {
public:
    bool acceptFolder(const QString& folder) override {
        asked << folder;
        return true;
    }
    QStringList asked;
};

// The caller keeps the returned data alive until its events have been sent, because a Qt drag
// event only borrows the pointer.
std::unique_ptr<QMimeData> filesData(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    return data;
}

std::unique_ptr<QMimeData> textData() {
    auto data = std::make_unique<QMimeData>();
    data->setText("/some/folder");
    return data;
}

bool dragEnter(QWidget* target, const QMimeData* data) {
    QDragEnterEvent event(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    // The event offers both copy and move, so acceptance alone is not enough: the target must also
    // have settled on copy.
    return event.isAccepted() && event.dropAction() == Qt::CopyAction;
}

// Qt hands a drop to the widget that accepted the drag's enter event, as a real drag would.
bool dragAndDrop(QWidget* target, const QMimeData* data) {
    if (!dragEnter(target, data))
        return false;
    QDropEvent event(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Qt remembers the last accepting widget as the drop target: leave it one that never goes away.
class DragSink : public QWidget {
public:
    DragSink() { setAcceptDrops(true); }
    static void takeOver() {
        // Made on the first call, when the application object already exists, and never deleted,
        // so Qt's remembered target stays valid through the later tests.
        static DragSink* sink = new DragSink;
        auto data = std::make_unique<QMimeData>();
        dragEnter(sink, data.get());
    }

protected:
    // Takes a drag whatever it carries, which is why takeOver can send data with nothing in it.
    void dragEnterEvent(QDragEnterEvent* event) override {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
};

class FileDropTest : public testing::Test {
protected:
    void SetUp() override {
        support::loadCatalogueOnce();
        support::makeDirs(dir / "Games");
        support::makeDirs(dir / "Other");
        support::makeDirs(dir / "Tarnhold II.app");
        support::makeDirs(dir / "Loud.APP");
        support::writeFile(dir / "readme.txt", "x");
        label = chooser.folderLabel();
        // Read before any drag, as the style the label must return to.
        ownBorder = label->styleSheet();
    }
    // Runs while the chooser is still alive, so Qt lets go of the label before the fixture
    // destroys it.
    void TearDown() override { DragSink::takeOver(); }

    support::TempDir dir;
    CountingChooser chooser;
    QLabel* label = nullptr;
    QString ownBorder;
};

TEST_F(FileDropTest, OneFolderIsOfferedToTheChooserAndTaken) {
    auto data = filesData({dir / "Games"});
    EXPECT_TRUE(dragAndDrop(label, data.get()));
    EXPECT_EQ(chooser.asked, QStringList{QString::fromStdString(dir / "Games")});
    EXPECT_EQ(chooser.folder(), QString::fromStdString(dir / "Games"));
    EXPECT_EQ(label->styleSheet(), ownBorder);
}

TEST_F(FileDropTest, DropsOutsideTheRuleAreIgnoredSilently) {
    // The trailing slash gets a row of its own because "Tarnhold II.app/" names the same bundle
    // yet no longer ends in ".app".
    const struct {
        const char* name;
        std::vector<std::string> paths;
    } cases[] = {
        {"two folders", {dir / "Games", dir / "Other"}},
        {"a file", {dir / "readme.txt"}},
        {"an application bundle", {dir / "Tarnhold II.app"}},
        {"an application bundle named with a trailing slash", {dir / "Tarnhold II.app/"}},
        {"a missing folder", {dir / "Gone"}},
        {"nothing", {}},
    };
    uitest::MessageLog log;
    for (const auto& tc : cases) {
        auto data = filesData(tc.paths);
        // The result is not looked at: a row may be refused on entering or ignored on dropping, as
        // long as the hook is not asked and the border is back.
        dragAndDrop(label, data.get());
        EXPECT_TRUE(chooser.asked.isEmpty()) << tc.name;
        EXPECT_EQ(label->styleSheet(), ownBorder) << tc.name;
    }
    EXPECT_FALSE(chooser.folder());
    EXPECT_TRUE(log.messages.isEmpty());
}

TEST_F(FileDropTest, TheBundleTestIsCaseSensitive) {
    // Only ".app" in lower case marks a bundle, so "Loud.APP" is offered like any other folder.
    auto data = filesData({dir / "Loud.APP"});
    dragAndDrop(label, data.get());
    EXPECT_EQ(chooser.asked, QStringList{QString::fromStdString(dir / "Loud.APP")});
}

TEST_F(FileDropTest, DraggedTextIsRefusedAndLeavesTheBorder) {
    auto data = textData();
    EXPECT_FALSE(dragEnter(label, data.get()));
    EXPECT_EQ(label->styleSheet(), ownBorder);
    EXPECT_TRUE(chooser.asked.isEmpty());
}

TEST_F(FileDropTest, ADraggedFolderShowsTheDragBorderUntilItLeaves) {
    auto data = filesData({dir / "Games"});
    ASSERT_TRUE(dragEnter(label, data.get()));
    EXPECT_EQ(label->styleSheet(), FileDrop::dragBorder());
    EXPECT_NE(FileDrop::dragBorder().indexOf("2px solid rgb(91, 137, 205)"), -1);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(label, &leave);
    EXPECT_EQ(label->styleSheet(), ownBorder);
    EXPECT_FALSE(chooser.folder());
}

TEST_F(FileDropTest, TheDragBorderKeepsTheLabelsSize) {
    // Shown first, so that both size hints come from a label whose style has already been applied.
    chooser.show();
    const QSize before = label->sizeHint();
    auto data = filesData({dir / "Games"});
    dragEnter(label, data.get());
    EXPECT_EQ(label->sizeHint(), before);
}

struct NoteListener : FileDropListener {
    void filesDropped(const QStringList& files) override { dropped << files; }
    QStringList dropped;
};

TEST_F(FileDropTest, AWidgetWithoutAParentNeverBecomesATarget) {
    QLabel orphan;
    // Declared before the FileDrop that refers to it, so it is destroyed after it.
    NoteListener listener;
    FileDrop fileDrop(&orphan, listener);
    EXPECT_FALSE(orphan.acceptDrops());
    auto data = filesData({dir / "Games"});
    EXPECT_FALSE(dragAndDrop(&orphan, data.get()));
    EXPECT_TRUE(listener.dropped.isEmpty());
    // The fixture's label sits inside the chooser and does accept drops, which shows that the
    // missing parent makes the difference.
    EXPECT_TRUE(label->acceptDrops());
}

} // namespace
