// The path resolution of every change: which links it follows, what it pins, and how it fails.

#include "engine/base/SafePath.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;

namespace {

// root/: owned by root, 0755, holding real/ and links to it; open/: 0777, holding the same links and
// a folder of root's, held/, with a link of root's in it. All in a folder that root alone can write,
// so that only what the tree itself holds decides.
struct Tree {
    support::TempDir dir{support::rootOnlyFolder()};
    std::string root = dir / "root", open = dir / "open";
    Tree() {
        ::chmod(dir.path().c_str(), 0755);
        support::makeDirs(root + "/real/sub");
        // Whatever the umask: another user must be able to pass through root's folders.
        for (const auto& folder : {root, root + "/real", root + "/real/sub"})
            ::chmod(folder.c_str(), 0755);
        support::writeFile(root + "/real/file", "");
        support::makeDirs(open, 0777);
        for (const auto& folder : {root, open}) {
            EXPECT_EQ(::symlink("real", (folder == root ? root + "/rel" : open + "/rel").c_str()), 0);
            EXPECT_EQ(::symlink((root + "/real").c_str(), (folder + "/abs").c_str()), 0);
        }
        EXPECT_EQ(::symlink("../root/real/sub", (root + "/up").c_str()), 0);
        EXPECT_EQ(::symlink("loop", (root + "/loop").c_str()), 0);
        support::makeDirs(open + "/held");
        EXPECT_EQ(::symlink((root + "/real").c_str(), (open + "/held/abs").c_str()), 0);
    }
};

} // namespace

struct Case {
    const char* name;
    const char* path;      // below the tree's folder
    const char* parent;    // what resolveParent pins, below the tree's folder; "" for a refusal
    const char* component; // the last component it leaves
    bool unsafe;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ResolveParent : public ::testing::TestWithParam<Case> {};

// The rows run as root, where only links in folders that root alone can write are followed.
TEST_P(ResolveParent, PinsTheParentOrRefuses) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Tree t;
    const Case& c = GetParam();
    auto r = safepath::resolveParent(t.dir / c.path);
    if (*c.parent) {
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(support::pathOfDescriptor(r.folder.get()), t.dir / c.parent);
        EXPECT_EQ(r.name, c.component);
    } else {
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.folder.valid());
        EXPECT_EQ(r.unsafe, c.unsafe) << r.error;
        EXPECT_NE(r.error.find(t.dir / c.path), std::string::npos) << r.error;
        if (c.unsafe) {
            EXPECT_NE(r.error.find("a link in it was not followed"), std::string::npos) << r.error;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ResolveParent,
    ::testing::Values(Case{"PlainFolders", "root/real/sub/x", "root/real/sub", "x", false},
                      Case{"LastComponentIsNeverFollowed", "open/abs", "open", "abs", false},
                      Case{"RelativeLinkInARootFolder", "root/rel/sub/x", "root/real/sub", "x", false},
                      Case{"AbsoluteLinkInARootFolder", "root/abs/sub/x", "root/real/sub", "x", false},
                      Case{"LinkWithDotDot", "root/up/x", "root/real/sub", "x", false},
                      Case{"DotAndDotDot", "root/./real/sub/../x", "root/real", "x", false},
                      Case{"RelativeLinkInAnOpenFolder", "open/rel/sub/x", "", "", true},
                      Case{"AbsoluteLinkInAnOpenFolder", "open/abs/sub/x", "", "", true},
                      // Another user can move held/ wherever the walk goes: trust ends at open/.
                      Case{"RootsLinkInARootFolderBelowAnOpenOne", "open/held/abs/sub/x", "", "", true},
                      Case{"DotDotBackFromAnOpenFolder", "open/../root/rel/x", "", "", true},
                      Case{"MissingFolder", "root/missing/x", "", "", false},
                      Case{"FileOnTheWay", "root/real/file/y", "", "", false},
                      Case{"LinkLoop", "root/loop/x", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Who may write the folder holding a link: the mode, the owner and the access ACL, its mask included.
struct WriterCase {
    const char* name;
    const char* change; // a shell command run on the folder, given as "$1"
    bool followed;
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(FolderWriters, DecideWhetherALinkInItIsFollowed) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Tree t;
    const WriterCase& c = GetParam();
    auto changed = support::run({"/bin/sh", "-c", c.change, "sh", t.root});
    ASSERT_EQ(changed.status, 0) << c.change << "\n" << changed.err;
    auto r = safepath::resolveParent(t.root + "/abs/sub/x");
    EXPECT_EQ(bool(r), c.followed) << r.error;
    EXPECT_EQ(r.unsafe, !c.followed) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    , FolderWriters,
    ::testing::Values(WriterCase{"RootAlone", "chmod 755 \"$1\"", true},
                      // Group root may have members other than root.
                      WriterCase{"GroupRootMayWrite", "chmod 775 \"$1\"", false},
                      WriterCase{"OwnedByAnotherUser", "chown nobody \"$1\"", false},
                      WriterCase{"AclLetsAnotherUserWrite", "setfacl -m u:nobody:rwx \"$1\"", false},
                      WriterCase{"AclLetsAGroupWrite", "setfacl -m g:nogroup:rwx \"$1\"", false},
                      WriterCase{"AclLetsTheOwningGroupWrite", "setfacl -m u:root:rwx,g::rwx \"$1\"", false},
                      // The mode shows 0775 (the mask), yet only root may write.
                      WriterCase{"AclLetsOnlyRootWrite", "setfacl -m u:root:rwx \"$1\"", true},
                      WriterCase{"AclMaskTakesTheWriteAway", "setfacl -m u:nobody:rwx,m::rx \"$1\"", true},
                      WriterCase{"AclWithoutWriteForOthers", "setfacl -m u:nobody:rx \"$1\"", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An ancestor that others can write ends trust for every link below it, through an ACL as well.
TEST(SafePath, AnAclOnAnAncestorEndsTrustBelowIt) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Tree t;
    ASSERT_TRUE(safepath::resolveParent(t.root + "/abs/sub/x"));
    auto changed = support::run({"setfacl", "-m", "u:nobody:rwx", t.dir.path()});
    ASSERT_EQ(changed.status, 0) << changed.err;
    auto r = safepath::resolveParent(t.root + "/abs/sub/x");
    EXPECT_TRUE(r.unsafe) << r.error;
    EXPECT_NE(r.error.find(t.dir.path() + " can be written by others than root"), std::string::npos)
        << r.error;
}

// Reading goes through the same walk, the last component included.
TEST(SafePath, OpenFileFollowsOnlyTrustedLinks) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Tree t;
    support::writeFile(t.root + "/real/secret", "root's", 0600);
    ASSERT_EQ(::symlink((t.root + "/real/secret").c_str(), (t.root + "/tag").c_str()), 0);
    ASSERT_EQ(::symlink((t.root + "/real/secret").c_str(), (t.open + "/tag").c_str()), 0);
    for (int flags : {O_RDONLY, O_PATH}) {
        auto trusted = safepath::openFile(t.root + "/tag", flags);
        ASSERT_TRUE(trusted) << trusted.error;
        EXPECT_EQ(support::pathOfDescriptor(trusted.folder.get()), t.root + "/real/secret");
        EXPECT_TRUE(safepath::openFile(t.open + "/tag", flags).unsafe) << flags;
        EXPECT_TRUE(safepath::openFile(t.open + "/abs/file", flags).unsafe) << flags;
    }
    auto missing = safepath::openFile(t.root + "/real/none", O_RDONLY);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.unsafe);
}

TEST(SafePath, AFileWithASecondHardLinkIsRefusedAsRoot) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Tree t;
    auto file = safepath::openFile(t.root + "/real/file", O_RDONLY);
    ASSERT_TRUE(file) << file.error;
    EXPECT_FALSE(safepath::refusesHardLink(file.folder.get()));
    ASSERT_EQ(::link((t.root + "/real/file").c_str(), (t.open + "/file").c_str()), 0);
    EXPECT_TRUE(safepath::refusesHardLink(file.folder.get()));
    auto folder = safepath::openFolder(t.root + "/real");
    ASSERT_TRUE(folder) << folder.error;
    EXPECT_FALSE(safepath::refusesHardLink(folder.folder.get()));
}

TEST(SafePath, OpenFolderFollowsATrustedLastLinkAndRefusesAnOpenOne) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    Tree t;
    auto trusted = safepath::openFolder(t.root + "/abs");
    ASSERT_TRUE(trusted) << trusted.error;
    EXPECT_EQ(support::pathOfDescriptor(trusted.folder.get()), t.root + "/real");
    auto refused = safepath::openFolder(t.open + "/abs");
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.unsafe);
    EXPECT_FALSE(safepath::openFolder(t.root + "/missing"));
    EXPECT_FALSE(safepath::resolveParent("/"));
}

TEST(SafePath, OpenExistingPartLeavesTheMissingRest) {
    Tree t;
    auto r = safepath::openExistingPart(t.root + "/rel/sub/a/b");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(support::pathOfDescriptor(r.folder.get()), t.root + "/real/sub");
    EXPECT_EQ(r.name, "a/b");
    auto whole = safepath::openExistingPart(t.root + "/real");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.name, "");
    EXPECT_TRUE(safepath::openExistingPart(t.open + "/abs/new").unsafe);
}

// Without rights beyond the user's own, links are followed as the system follows them.
TEST(SafePath, AnOrdinaryUserFollowsLinksAnywhere) {
    if (!support::isRerun()) {
        Tree t;
        RERUN_TEST_AS(support::asNobody(), t.dir.path());
    }
    const std::string dir = support::rerunArg();
    EXPECT_FALSE(safepath::guardsLinks());
    auto r = safepath::resolveParent(dir + "/open/abs/sub/x");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(support::pathOfDescriptor(r.folder.get()), dir + "/root/real/sub");
}
