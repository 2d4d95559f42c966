#include "compat/AttrList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace compat;

attrlist request(attrgroup_t common) {
    attrlist list{};
    list.bitmapcount = ATTR_BIT_MAP_COUNT;
    list.commonattr = common;
    return list;
}

uint32_t word(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

class AttrList : public ::testing::Test {
protected:
    support::TempDir dir;
};

TEST_F(AttrList, ObjectTypeFollowsLinksUnlessAsked) {
    support::writeFile(dir / "file", "x");
    support::makeDirs(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    struct Case {
        std::string path;
        unsigned long options;
        fsobj_type_t type;
    } cases[] = {{dir / "file", 0, VREG},
                 {dir / "folder", 0, VDIR},
                 {dir / "fifo", 0, VFIFO},
                 {dir / "link", 0, VREG},
                 {dir / "link", FSOPT_NOFOLLOW, VLNK},
                 {"/dev/null", 0, VCHR}};
    for (const auto& c : cases) {
        attrlist list = request(ATTR_CMN_OBJTYPE);
        unsigned char buf[8] = {};
        ASSERT_EQ(getattrlist(c.path.c_str(), &list, buf, sizeof buf, c.options), 0) << c.path;
        EXPECT_EQ(word(buf), 8u) << c.path;
        EXPECT_EQ(word(buf + 4), c.type) << c.path;
    }
}

TEST_F(AttrList, FinderInfoLayoutAndRoundTrip) {
    const std::string file = dir / "file";
    support::writeFile(file, "x");
    attrlist both = request(ATTR_CMN_OBJTYPE | ATTR_CMN_FNDRINFO);
    unsigned char buf[40];
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(getattrlist(file.c_str(), &both, buf, sizeof buf, 0), 0);
    EXPECT_EQ(word(buf), 40u);
    EXPECT_EQ(word(buf + 4), VREG);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 8), 32), std::string(32, '\0')); // never set

    unsigned char info[32];
    for (int i = 0; i < 32; ++i)
        info[i] = static_cast<unsigned char>(i + 1);
    attrlist write = request(ATTR_CMN_FNDRINFO);
    ASSERT_EQ(setattrlist(file.c_str(), &write, info, sizeof info, 0), 0);
    char stored[64];
    ASSERT_EQ(::getxattr(file.c_str(), kFinderInfoXattr, stored, sizeof stored), 32);
    EXPECT_EQ(std::memcmp(stored, info, 32), 0);

    attrlist onlyInfo = request(ATTR_CMN_FNDRINFO);
    unsigned char small[20];
    ASSERT_EQ(getattrlist(file.c_str(), &onlyInfo, small, sizeof small, 0), 0);
    EXPECT_EQ(word(small), 20u); // cut to the buffer
    EXPECT_EQ(std::memcmp(small + 4, info, 16), 0);
}

TEST_F(AttrList, Failures) {
    const std::string file = dir / "file";
    support::writeFile(file, "x");
    unsigned char buf[40];
    auto fails = [&](int result, int expectedErrno) {
        const int e = errno;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(e, expectedErrno);
    };
    attrlist read = request(ATTR_CMN_OBJTYPE | ATTR_CMN_FNDRINFO);
    fails(getattrlist((dir / "missing").c_str(), &read, buf, sizeof buf, 0), ENOENT);
    attrlist other = request(ATTR_CMN_OBJTYPE | 0x1);
    fails(getattrlist(file.c_str(), &other, buf, sizeof buf, 0), EINVAL);
    attrlist badCount = read;
    badCount.bitmapcount = 4;
    fails(getattrlist(file.c_str(), &badCount, buf, sizeof buf, 0), EINVAL);

    attrlist type = request(ATTR_CMN_OBJTYPE);
    fails(setattrlist(file.c_str(), &type, buf, 4, 0), EINVAL);
    attrlist write = request(ATTR_CMN_FNDRINFO);
    fails(setattrlist(file.c_str(), &write, buf, 31, 0), EINVAL);
    fails(setattrlist((dir / "missing").c_str(), &write, buf, 32, 0), ENOENT);
    EXPECT_FALSE(support::exists(dir / "missing"));
}

} // namespace
