#include "platform/Readlink.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using tarnhold::Readlink;

namespace {

TEST(Readlink, NonLinksGiveNone) {
    support::TempDir dir;
    support::writeFile(dir / "file", "content");
    support::makeDirs(dir / "folder");
    for (const std::string& path : {dir / "file", dir / "folder", dir / "missing", std::string()})
        EXPECT_FALSE(Readlink::readlink(path).has_value()) << path;
}

struct TargetCase {
    const char* name;
    std::string target;
    std::string expected;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadlinkTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ReadlinkTarget, ComesBackAsStored) {
    support::TempDir dir;
    ASSERT_EQ(::symlink(GetParam().target.c_str(), (dir / "link").c_str()), 0);
    auto got = Readlink::readlink(dir / "link");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, GetParam().expected);
}

std::string longTarget(size_t length) {
    std::string t;
    for (size_t i = 0; t.size() < length; ++i)
        t += (i % 50 == 49) ? '/' : static_cast<char>('a' + i % 26);
    return t.substr(0, length);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadlinkTarget,
                         ::testing::Values(TargetCase{"Dangling", "/nowhere/at/all", "/nowhere/at/all"},
                                           TargetCase{"Root", "/", "/"},
                                           TargetCase{"RelativeUnchanged", "../x y/./\xc3\xbcml\xff",
                                                      "../x y/./\xc3\xbcml\xff"},
                                           TargetCase{"Exactly1025", longTarget(1025), longTarget(1025)},
                                           TargetCase{"LongerCutTo1025", longTarget(3000), longTarget(1025)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
