#include "platform/FileTypeCreatorUtils.h"

#include "TestMount.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using tarnhold::CodePair;
using tarnhold::FileTypeCreatorUtils;

namespace {

const char* const kXattr = "user.com.apple.FinderInfo";

// The stored Finder information, or none when the attribute is absent.
std::optional<std::string> rawInfo(const std::string& path) {
    char buf[64];
    ssize_t n = ::getxattr(path.c_str(), kXattr, buf, sizeof buf);
    if (n < 0)
        return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

void setRawInfo(const std::string& path, const std::string& info) {
    ASSERT_EQ(::setxattr(path.c_str(), kXattr, info.data(), info.size(), 0), 0);
}

// Finder flags, location and extended information that a code change must leave alone.
std::string infoWithTail() {
    std::string info(32, '\0');
    for (size_t i = 8; i < 32; ++i)
        info[i] = static_cast<char>(0xA0 + i);
    return info;
}

constexpr int32_t code(const char (&c)[5]) {
    return static_cast<int32_t>(uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
                                uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3])));
}

class FileTypeCreator : public ::testing::Test {
protected:
    support::TempDir dir;
    std::string file = dir / "file";
    void SetUp() override { support::writeFile(file, "data"); }
};

TEST_F(FileTypeCreator, FreshFileGivesZeros) {
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(file), (CodePair{0, 0}));
}

TEST_F(FileTypeCreator, SetCodesAreStoredBigEndianAndKeepTheRest) {
    setRawInfo(file, infoWithTail());
    FileTypeCreatorUtils::setFileTypeAndCreator(file, {code("TEXT"), code("ttxt")});

    EXPECT_EQ(rawInfo(file), "TEXTttxt" + infoWithTail().substr(8));
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(file), (CodePair{0x54455854, 0x74747874}));
}

TEST_F(FileTypeCreator, CodesRoundTripWithTheirSign) {
    const CodePair pairs[] = {{code("APPL"), code("Tn2K")},
                              {code("\x80\x00\x00\x01"), code("\xff\xff\xff\xff")},
                              {INT32_MIN, INT32_MAX},
                              {0, 0}};
    setRawInfo(file, infoWithTail());
    for (const auto& pair : pairs) {
        FileTypeCreatorUtils::setFileTypeAndCreator(file, pair);
        EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(file), pair) << pair[0] << " " << pair[1];
        EXPECT_EQ(rawInfo(file)->substr(8), infoWithTail().substr(8));
    }
    setRawInfo(file, std::string("\x80\x01\x02\x03\xfe\xdc\xba\x98", 8) + std::string(24, '\0'));
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(file),
              (CodePair{static_cast<int32_t>(0x80010203u), static_cast<int32_t>(0xfedcba98u)}));
    EXPECT_LT((*FileTypeCreatorUtils::getFileTypeAndCreator(file))[0], 0);
}

TEST_F(FileTypeCreator, OnlyRegularFilesAreReadOrChanged) {
    support::makeDirs(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
    for (const std::string& path : {dir / "folder", dir / "fifo", dir / "missing", dir / "dangling"}) {
        EXPECT_FALSE(FileTypeCreatorUtils::getFileTypeAndCreator(path).has_value()) << path;
        FileTypeCreatorUtils::setFileTypeAndCreator(path, {code("TEXT"), code("ttxt")});
        EXPECT_FALSE(rawInfo(path).has_value()) << path;
    }
    EXPECT_FALSE(support::exists(dir / "missing"));
}

TEST_F(FileTypeCreator, LinkLeadsToItsFile) {
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    setRawInfo(file, "MPSSPERT" + infoWithTail().substr(8));
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(dir / "link"),
              (CodePair{code("MPSS"), code("PERT")}));

    FileTypeCreatorUtils::setFileTypeAndCreator(dir / "link", {code("TEXT"), code("ttxt")});
    EXPECT_EQ(rawInfo(file), "TEXTttxt" + infoWithTail().substr(8));
}

TEST(FileTypeCreatorVolumes, ReadOnlyVolumeLeavesFileUnchanged) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TempDir dir;
    support::TestMount mount(dir.path(), "tmpfs", "size=1m");
    ASSERT_TRUE(mount.mounted());
    const std::string file = dir / "file";
    support::writeFile(file, "data");
    FileTypeCreatorUtils::setFileTypeAndCreator(file, {code("MPSS"), code("PERT")});
    mount.remountReadOnly();

    FileTypeCreatorUtils::setFileTypeAndCreator(file, {code("TEXT"), code("ttxt")});
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(file), (CodePair{code("MPSS"), code("PERT")}));
    EXPECT_EQ(rawInfo(file), "MPSSPERT" + std::string(24, '\0'));
}

// ramfs keeps no extended attributes at all.
TEST(FileTypeCreatorVolumes, VolumeWithoutExtendedAttributesReadsZeros) {
    RERUN_TEST_AS(support::inMountNamespace(), "");
    support::TempDir dir;
    support::TestMount mount(dir.path(), "ramfs", "");
    ASSERT_TRUE(mount.mounted());
    const std::string file = dir / "file";
    support::writeFile(file, "data");

    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(file), (CodePair{0, 0}));
    FileTypeCreatorUtils::setFileTypeAndCreator(file, {code("TEXT"), code("ttxt")});
    EXPECT_EQ(FileTypeCreatorUtils::getFileTypeAndCreator(file), (CodePair{0, 0}));
}

} // namespace
