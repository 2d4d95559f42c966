/*
 * Checks how paths become file URLs, which byte strings are accepted as UTF-8 and what
 * unregistering a URL reports. The fixture moves the whole process into a scratch folder, so
 * relative paths have a known base, and holds an autorelease pool open around each test. Tests
 * build an NSString first and pass it on to NSURL, so a null string also shows how the next call
 * takes it.
 */
#include "compat/Foundation.h"
#include "compat/LaunchServices.h"

#include <TestSupport.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace compat;

namespace {

// Each test runs inside a pool, from a scratch folder that holds "Games/readme".
class FoundationTest : public ::testing::Test {
protected:
    // The old folder is recorded before the change, since TearDown has to return to it.
    void SetUp() override {
        support::makeDirs(dir / "Games");
        support::writeFile(dir / "Games/readme", "x");
        char buffer[4096];
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        previousFolder = buffer;
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        pool = NSAutoreleasePool::alloc()->init();
    }
    void TearDown() override {
        pool->release();
        // Members are destroyed after TearDown, so the process has left the scratch folder before
        // dir goes away.
        ASSERT_EQ(::chdir(previousFolder.c_str()), 0);
    }
    std::string urlFor(const std::string& path) {
        NSURL* url = NSURL::fileURLWithPath(NSString::stringWithUTF8String(path.c_str()));
        // Null becomes a text that no row expects, so a missing URL fails the comparison instead
        // of crashing the test.
        return url ? url->absoluteString() : "(none)";
    }

    support::TempDir dir;
    std::string previousFolder;
    NSAutoreleasePool* pool = nullptr;
};

// A folder that exists gains a slash, a missing one keeps the path's own ending, and "./" is not
// folded away. Bytes outside the allowed set become %XX: the two bytes of "\xC3\x84" give
// "%C3%84", and "%" itself gives "%25".
TEST_F(FoundationTest, FileURLWithPath) {
    const std::string base = "file://" + dir.path(); // mkdtemp names need no encoding
    struct Case {
        const char* name;
        std::string path;
        std::string url;
    } cases[] = {
        {"relative file", "Games/readme", base + "/Games/readme"},
        {"relative folder", "Games", base + "/Games/"},
        {"dot-relative", "./Games/readme", base + "/./Games/readme"},
        {"empty is the current folder", "", base + "/"},
        {"absolute file", dir / "Games/readme", base + "/Games/readme"},
        {"absolute folder", dir / "Games", base + "/Games/"},
        {"trailing slash on a folder", dir / "Games/", base + "/Games/"},
        {"trailing slash on nothing", dir / "Missing.app/", base + "/Missing.app/"},
        {"missing, no slash", dir / "Missing.app", base + "/Missing.app"},
        {"spaces and non-ASCII", dir / "Tarnhold II/\xC3\x84rger \xE2\x80\x93 Skaldrune.app",
         base + "/Tarnhold%20II/%C3%84rger%20%E2%80%93%20Skaldrune.app"},
        {"reserved characters", "/a%b/#1?x/[y]\"z\\", "file:///a%25b/%231%3Fx/%5By%5D%22z%5C"},
        {"allowed punctuation", "/-._~!$&'()*+,;=:@", "file:///-._~!$&'()*+,;=:@"},
        {"root", "/", "file:///"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlFor(c.path), c.url) << c.name;
}

// The bounds are tested from both sides: F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 would be
// U+110000 and fails. C0 AF would decode to 2F, a slash in two bytes, and ED A0 80 to the
// surrogate D800; both are refused.
TEST_F(FoundationTest, StringWithUTF8StringRefusesMalformedBytes) {
    struct Case {
        const char* name;
        const char* bytes;
        bool valid;
    } cases[] = {
        {"ASCII", "/Applications/Tarnhold II.app", true},
        {"two-byte", "\xC3\x84", true},
        {"three-byte", "\xE2\x80\x93", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"Latin-1 byte", "\xC4rger", false},
        {"stray continuation", "a\x80", false},
        {"cut short", "a\xE2\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"invalid lead", "\xFF", false},
    };
    for (const auto& c : cases) {
        NSString* string = NSString::stringWithUTF8String(c.bytes);
        EXPECT_EQ(string != nullptr, c.valid) << c.name;
        // Refused rows end here with null, which has no bytes to compare.
        if (string) {
            EXPECT_STREQ(string->UTF8String(), c.bytes) << c.name;
        }
    }
}

TEST_F(FoundationTest, NoStringGivesNoURL) {
    EXPECT_EQ(NSString::stringWithUTF8String(nullptr), nullptr);
    EXPECT_EQ(NSURL::fileURLWithPath(nullptr), nullptr);
}

// Even a folder that exists counts as not registered, while a null URL is reported as a bad
// parameter.
TEST_F(FoundationTest, UnregisteringReportsNothingRegistered) {
    EXPECT_EQ(_LSUnregisterURL(NSURL::fileURLWithPath(NSString::stringWithUTF8String("Games"))),
              kLSNotRegisteredErr);
    EXPECT_EQ(_LSUnregisterURL(nullptr), paramErr);
}

} // namespace
