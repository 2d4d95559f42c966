#include "platform/Statfs.h"

#include "TestMount.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using tarnhold::Statfs;

namespace {

TEST(Statfs, MissingPathGivesNone) {
    support::TempDir dir;
    EXPECT_FALSE(Statfs::statfs(dir / "missing").has_value());
    EXPECT_FALSE(Statfs::statfs(dir / "missing/deeper").has_value());
    EXPECT_FALSE(Statfs::statfs("").has_value());
}

// A 4 MiB tmpfs has exactly known capacities, so the KiB arithmetic is checked to the unit.
TEST(Statfs, WritableVolumeCapacitiesInKiB) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TempDir dir;
    support::TestMount mount(dir.path(), "tmpfs", "size=4m");
    ASSERT_TRUE(mount.mounted());
    support::makeDirs(dir / "a/b");

    auto root = Statfs::statfs(dir.path());
    ASSERT_TRUE(root.has_value());
    EXPECT_FALSE(root->isReadOnly());
    EXPECT_EQ(root->getTotalCapacity(), 4096);
    EXPECT_EQ(root->getAvailableCapacity(), 4096);
    EXPECT_EQ(Statfs::statfs(dir / "a/b"), root);

    support::writeFile(dir / "a/one-mebibyte", std::string(1 << 20, 'x'));
    auto after = Statfs::statfs(dir / "a/one-mebibyte");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->getAvailableCapacity(), 3072);
    EXPECT_EQ(after->getTotalCapacity(), 4096);
}

// 16 TiB in bytes does not fit 32 bits: the product must be formed in 64.
TEST(Statfs, LargeVolumeDoesNotOverflow) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TempDir dir;
    support::TestMount mount(dir.path(), "tmpfs", "size=16t");
    ASSERT_TRUE(mount.mounted());
    auto info = Statfs::statfs(dir.path());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->getTotalCapacity(), int64_t{16} << 30);
}

TEST(Statfs, ReadOnlyVolume) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TempDir dir;
    support::makeDirs(dir / "ro");
    support::TestMount mount(dir / "ro", "tmpfs", "size=1m", MS_RDONLY);
    ASSERT_TRUE(mount.mounted());

    auto ro = Statfs::statfs(dir / "ro");
    ASSERT_TRUE(ro.has_value());
    EXPECT_TRUE(ro->isReadOnly());
    EXPECT_EQ(ro->getTotalCapacity(), 1024);

    auto rw = Statfs::statfs(dir.path());
    ASSERT_TRUE(rw.has_value());
    EXPECT_FALSE(rw->isReadOnly());
}

} // namespace
