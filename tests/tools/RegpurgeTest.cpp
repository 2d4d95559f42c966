// The real regpurge binary, as the extraction step starts it.
#include <TestSupport.h>
#include <gtest/gtest.h>

namespace {

std::string regpurge() {
    return support::bundleResourcesDir() + "/regpurge";
}

TEST(Regpurge, WrongArgumentCountPrintsUsage) {
    for (const auto& extra : std::vector<std::vector<std::string>>{{}, {"/tmp/a.app", "/tmp/b.app"}}) {
        std::vector<std::string> argv{regpurge()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto result = support::run(argv);
        EXPECT_EQ(result.status, 1) << extra.size() << " arguments";
        EXPECT_EQ(result.out, "usage: regpurge path\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(Regpurge, OneArgumentIsSilentSuccess) {
    support::TempDir dir;
    support::makeDirs(dir / "Tarnhold II.app/Contents");
    const std::pair<const char*, std::string> cases[] = {
        {"existing bundle", dir / "Tarnhold II.app"},
        {"existing bundle, trailing slash", dir / "Tarnhold II.app/"},
        {"missing bundle", dir / "Missing.app"},
        {"missing bundle, trailing slash", dir / "Missing.app/"},
        {"relative path", "Tarnhold II.app"},
        {"empty path", ""},
        {"not UTF-8", dir / "\xC4rger.app"},
    };
    for (const auto& [name, path] : cases) {
        auto result = support::run({regpurge(), path});
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_EQ(result.out + result.err, "") << name;
    }
}

} // namespace
