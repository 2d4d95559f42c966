// The path resolution of every change: which links it follows, what it pins, and how it fails.

#include "engine/base/SafePath.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;

namespace {

// root/: owned by root, 0755, holding real/ and links to it; open/: 0777, holding the same links.
struct Tree {
    support::TempDir dir;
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
                      Case{"MissingFolder", "root/missing/x", "", "", false},
                      Case{"FileOnTheWay", "root/real/file/y", "", "", false},
                      Case{"LinkLoop", "root/loop/x", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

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
