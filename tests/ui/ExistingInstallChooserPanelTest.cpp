// The existing-installation chooser: its rule for browsed and dropped folders and the search for a
// default game folder.

#include "ui/ExistingInstallChooserPanel.h"
#include "TestMount.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ui/FolderDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;
using uitest::makeGameFolder;
using uitest::MessageLog;
using uitest::RecordingHost;

namespace {

// Remembers each folder it is told of, with the chooser's folder at that moment.
struct RecordingListener : FolderChosenListener {
    void folderChosen(const QString& folder) override {
        chosen << folder;
        folderThen = chooser ? chooser->folder() : std::nullopt;
    }
    FolderChooserPanel* chooser = nullptr;
    QStringList chosen;
    std::optional<QString> folderThen;
};

class ExistingInstallTest : public testing::Test {
protected:
    void SetUp() override {
        support::loadCatalogueOnce();
        host.continueEnabled = false;
        listener.chooser = &chooser;
        chooser.setFolder(QString("/old"));
    }
    void TearDown() override { setFolderDialogForTesting(nullptr); }

    void browseTo(const std::string& folder) {
        setFolderDialogForTesting(
            [folder](QWidget*, const QString&) { return QString::fromStdString(folder); });
        chooser.browse();
    }

    support::TempDir dir;
    RecordingHost host;
    RecordingListener listener;
    ExistingInstallChooserPanel chooser{host, &listener};
    MessageLog log;
};

TEST_F(ExistingInstallTest, AFullInstallationIsTakenAfterTheListenerHeardOfIt) {
    makeGameFolder(dir / "Tarnhold II");
    browseTo(dir / "Tarnhold II");
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_TRUE(host.continueEnabled);
    EXPECT_EQ(listener.chosen, QStringList{QString::fromStdString(dir / "Tarnhold II")});
    EXPECT_EQ(listener.folderThen, QString("/old"));
    EXPECT_EQ(chooser.folder(), QString::fromStdString(dir / "Tarnhold II"));
    EXPECT_EQ(chooser.folderLabel()->text(), "Tarnhold II");
}

TEST_F(ExistingInstallTest, OtherFoldersAreRefusedWithTheirMessage) {
    const QString partial = "The selected folder is not a full Tarnhold II install.";
    const QString none = "You must select an existing Tarnhold II folder.";
    makeGameFolder(dir / "some tags", 3);
    support::makeDirs(dir / "patch only/plugins/Patch 1.2");
    support::makeDirs(dir / "empty");
    support::writeFile(dir / "a file", "x");
    const struct {
        std::string folder;
        QString message;
    } cases[] = {
        {dir / "some tags", partial}, {dir / "patch only", partial}, {dir / "empty", none},
        {dir / "a file", none},       {dir / "missing", none},
    };
    for (const auto& tc : cases) {
        log.messages.clear();
        browseTo(tc.folder);
        EXPECT_EQ(log.messages, QStringList{tc.message}) << tc.folder;
        EXPECT_EQ(chooser.folder(), QString("/old")) << tc.folder;
    }
    EXPECT_FALSE(host.continueEnabled); // a refusal never changes Continue, either way
    EXPECT_TRUE(listener.chosen.isEmpty());
}

TEST_F(ExistingInstallTest, AFullInstallationOnAReadOnlyVolumeIsRefused) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::makeDirs(dir / "volume");
    support::TestMount volume(dir / "volume", "tmpfs", "size=1m");
    makeGameFolder(dir / "volume/Tarnhold II");
    volume.remountReadOnly();
    browseTo(dir / "volume/Tarnhold II");
    EXPECT_EQ(log.messages,
              QStringList{"Cannot install to selected directory - it is on a read-only volume."});
    EXPECT_EQ(chooser.folder(), QString("/old"));
    EXPECT_TRUE(listener.chosen.isEmpty());
}

TEST(ExistingInstallCandidates, HomeFolderPlacesComeAfterTheRootOnesSuffixFastest) {
    uitest::ScopedEnv home("HOME", "/home/player");
    auto candidates = ExistingInstallChooserPanel::candidateFolders();
    ASSERT_EQ(candidates.size(), 16u);
    EXPECT_EQ(candidates[0], "/Applications/Tarnhold II");
    EXPECT_EQ(candidates[1], QString("/Applications/Tarnhold II \u0192"));
    EXPECT_EQ(candidates[2], "/Applications/Tarnhold II: Skaldrune");
    EXPECT_EQ(candidates[4], "/Games/Tarnhold II");
    EXPECT_EQ(candidates[8], "/home/player/Applications/Tarnhold II");
    EXPECT_EQ(candidates[15], "/home/player/Games/Tarnhold II - Skaldrune");
    ::unsetenv("HOME");
    EXPECT_EQ(ExistingInstallChooserPanel::candidateFolders().size(), 8u);
}

// Private /Applications and /Games (made on the host when missing, removed again) and a home folder.
// The tests run again in a private mount namespace: only that re-run mounts and sets HOME, so the
// parent never covers the machine's own folders.
//
// The folders made on the host are shared by every test of this kind that runs at the same time, and
// removing a folder takes away the mounts other namespaces hold on it: one test's clean-up would leave
// another looking at the bare host folder (and writing its game folders there). So each re-run holds an
// exclusive lock on "/" from before it makes the folders until after it has removed them.
class DefaultFolderSearch : public testing::Test {
protected:
    void SetUp() override {
        if (!support::isRerun())
            return;
        rootLock = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(rootLock, 0);
        ASSERT_EQ(::flock(rootLock, LOCK_EX), 0);
        support::loadCatalogueOnce();
        for (const char* root : {"/Applications", "/Games"}) {
            if (::mkdir(root, 0755) == 0)
                made.push_back(root);
            mounts.push_back(std::make_unique<support::TestMount>(root, "tmpfs", "size=4m,mode=0755"));
        }
        homeVar.emplace("HOME", home.path());
    }
    void TearDown() override {
        mounts.clear();
        for (const char* root : made)
            ::rmdir(root);
        if (rootLock >= 0)
            ::close(rootLock);
    }

    int rootLock = -1;
    support::TempDir home;
    std::optional<uitest::ScopedEnv> homeVar;
    std::vector<const char*> made;
    std::vector<std::unique_ptr<support::TestMount>> mounts;
    RecordingHost host;
    MessageLog log;
};

TEST_F(DefaultFolderSearch, PlacesWithoutTheHomePrefixComeFirst) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    makeGameFolder("/Games/Tarnhold II");
    makeGameFolder(home / "Applications/Tarnhold II");
    makeGameFolder("/Applications/Tarnhold II", 4); // not full: passed over
    RecordingListener listener;
    host.continueEnabled = false;
    std::unique_ptr<ExistingInstallChooserPanel> chooser(
        FolderChooserPanel::forExistingInstallation(host, &listener));
    EXPECT_EQ(chooser->folder(), QString("/Games/Tarnhold II"));
    EXPECT_EQ(chooser->folderLabel()->toolTip(), "/Games/Tarnhold II");
    EXPECT_TRUE(host.continueEnabled);
    EXPECT_TRUE(listener.chosen.isEmpty());
    EXPECT_TRUE(log.messages.isEmpty());
}

TEST_F(DefaultFolderSearch, AHomeInstallationWithASuffixIsFoundAndAReadOnlyOneIsTakenSilently) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TestMount readOnly(home.path(), "tmpfs", "size=1m");
    makeGameFolder(home / "Games/Tarnhold II - Skaldrune");
    makeGameFolder(home / "Applications/Tarnhold II \u0192");
    readOnly.remountReadOnly();
    std::unique_ptr<ExistingInstallChooserPanel> chooser(
        FolderChooserPanel::forExistingInstallation(host, nullptr));
    EXPECT_EQ(chooser->folder(), QString::fromStdString(home / "Applications/Tarnhold II \u0192"));
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_TRUE(host.continueEnabled);
}

TEST_F(DefaultFolderSearch, NothingFoundLeavesNoFolderAndDisablesContinue) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    std::unique_ptr<ExistingInstallChooserPanel> chooser(
        FolderChooserPanel::forExistingInstallation(host, nullptr));
    EXPECT_FALSE(chooser->folder());
    EXPECT_EQ(chooser->folderLabel()->text(), "no folder selected");
    EXPECT_TRUE(chooser->folderLabel()->toolTip().isEmpty());
    EXPECT_FALSE(host.continueEnabled);

    // Until a valid folder is accepted.
    makeGameFolder("/Games/Tarnhold II");
    setFolderDialogForTesting([](QWidget*, const QString&) { return QString("/Games/Tarnhold II"); });
    chooser->browse();
    setFolderDialogForTesting(nullptr);
    EXPECT_TRUE(host.continueEnabled);
    EXPECT_EQ(chooser->folder(), QString("/Games/Tarnhold II"));
}

} // namespace
