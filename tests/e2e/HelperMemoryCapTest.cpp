// The helper's 256 MiB cap on its working memory, seen through a decoder that needs more.

#include "HelperRun.h"
#include "LzmaFixture.h"
#include "MemoryStreams.h"
#include "TestSupport.h"
#include "engine/extract/ExtractArchiveStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tarnhold;
using testing::HasSubstr;

namespace {

// The same payload with another dictionary size in its header; the stream decodes with any
// dictionary at least as large as the one it was made with.
std::string withDictionary(const std::string& archive, uint32_t size) {
    std::string bytes = support::readFile(archive);
    for (int i = 0; i < 4; ++i)
        bytes[1 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    return bytes;
}

} // namespace

TEST(HelperMemoryCap, AnAllocationBeyond256MiBFailsInsideTheHelper) {
    support::TempDir dir;
    support::makeDirs(dir / "payload");
    support::writeFile(dir / "payload/readme.txt", "Tarnhold II\n");
    lzmatest::makePayload(dir / "payload", dir / "made.zip.7z");
    struct Case {
        const char* name;
        uint32_t dictionary;
        int status;
    };
    const Case cases[] = {
        {"64 MiB dictionary fits", 64u << 20, 0},
        {"1 GiB dictionary does not", 1u << 30, 255},
    };
    for (const auto& tc : cases) {
        const std::string archive = dir / "required.zip.7z";
        support::writeFile(archive, withDictionary(dir / "made.zip.7z", tc.dictionary));
        support::removeTree(dir / "game");
        support::makeDirs(dir / "game");
        StepList steps = {
            std::make_shared<ExtractArchiveStep>(archive, dir / "game", "root", "777", std::nullopt)};
        auto result = runHelper(steps);
        EXPECT_EQ(result.status, tc.status) << tc.name << "\n" << result.err;
        if (tc.status == 0) {
            EXPECT_TRUE(support::exists(dir / "game/readme.txt")) << tc.name;
        } else {
            // The archive is not at fault: the text names the memory the dictionary needs.
            EXPECT_THAT(result.err,
                        HasSubstr("Not enough memory for the dictionary: it needs 1073741824 bytes"))
                << tc.name;
            EXPECT_THAT(result.err, testing::Not(HasSubstr("Error in data stream"))) << tc.name;
            EXPECT_EQ(testsupport::messagesOf(result.out).back(), "<end>") << tc.name;
        }
    }
}
