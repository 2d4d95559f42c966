// The folder chooser: what it shows, Browse through the dialog, and the validation hook.

#include "ui/FolderChooserPanel.h"
#include "TestCatalogue.h"
#include "TestSupport.h"
#include "ui/FolderDialog.h"

#include <gtest/gtest.h>

using namespace tarnhold;

namespace {

// Refuses every folder but the one it was told to take, and counts the questions.
class PickyChooser : public FolderChooserPanel {
public:
    bool acceptFolder(const QString& folder) override {
        // Noted before the verdict, so refused folders appear in the list as well.
        asked << folder;
        return folder == wanted;
    }
    QString wanted;
    QStringList asked;
};

class FolderChooserTest : public testing::Test {
protected:
    void SetUp() override { support::loadCatalogueOnce(); }
    void TearDown() override { setFolderDialogForTesting(nullptr); }

    // The dialog answers with answer and records the folder it was opened at.
    void dialogAnswers(std::optional<QString> answer) {
        // The answer is captured by value because the dialog is called after dialogAnswers has
        // returned. Calling dialogAnswers again replaces the answer, while the recorded starts go
        // on growing.
        setFolderDialogForTesting([this, answer](QWidget*, const QString& start) {
            starts << start;
            return answer;
        });
    }
    QStringList starts;
};

TEST_F(FolderChooserTest, ANewChooserShowsNoFolderWithoutTooltipOrIcon) {
    FolderChooserPanel chooser;
    EXPECT_FALSE(chooser.folder());
    EXPECT_EQ(chooser.folderLabel()->text(), "no folder selected");
    EXPECT_TRUE(chooser.folderLabel()->toolTip().isEmpty());
    EXPECT_TRUE(chooser.folderLabel()->icon().isNull());
}

TEST_F(FolderChooserTest, SetFolderShowsNameIconAndPathWithoutAsking) {
    PickyChooser chooser;
    // Setting a folder from code goes past the acceptance hook; the empty list of questions below
    // proves it.
    chooser.setFolder(QString("/Volumes/Data/Games"));
    EXPECT_EQ(chooser.folder(), QString("/Volumes/Data/Games"));
    EXPECT_EQ(chooser.folderLabel()->text(), "Games");
    EXPECT_EQ(chooser.folderLabel()->toolTip(), "/Volumes/Data/Games");
    EXPECT_FALSE(chooser.folderLabel()->icon().isNull());
    EXPECT_TRUE(chooser.asked.isEmpty());
}

TEST_F(FolderChooserTest, BrowseOpensAtTheRootThenAtTheChosenFolder) {
    FolderChooserPanel chooser;
    // The same answer serves both calls. The first opens at "/" because no folder is set, the
    // second at the "/srv/games" that the first one chose.
    dialogAnswers(QString("/srv/games"));
    chooser.browse();
    EXPECT_EQ(chooser.folder(), QString("/srv/games"));
    chooser.browse();
    EXPECT_EQ(starts, QStringList({"/", "/srv/games"}));
}

TEST_F(FolderChooserTest, BrowseTakesOnlyWhatTheHookAccepts) {
    PickyChooser chooser;
    chooser.wanted = "/good";
    // Gives the refusal and the cancel something to preserve: after both, the chooser must still
    // hold "/before".
    chooser.setFolder(QString("/before"));

    dialogAnswers(QString("/bad"));
    chooser.browse();
    EXPECT_EQ(chooser.folder(), QString("/before"));
    EXPECT_EQ(chooser.folderLabel()->text(), "before");

    dialogAnswers(std::nullopt); // cancelled: not even asked
    chooser.browse();
    EXPECT_EQ(chooser.folder(), QString("/before"));

    dialogAnswers(QString("/good"));
    chooser.browse();
    EXPECT_EQ(chooser.folder(), QString("/good"));
    // Three dialogs lead to two questions, since the cancelled one adds none, and neither does the
    // direct setFolder.
    EXPECT_EQ(chooser.asked, QStringList({"/bad", "/good"}));
}

} // namespace
