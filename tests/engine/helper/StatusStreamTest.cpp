// The status stream's bytes, and the reader's handling of good, broken and strange streams.

#include "engine/helper/StatusStream.h"
#include "MemoryStreams.h"
#include "engine/base/Errors.h"

#include <gtest/gtest.h>

using namespace tarnhold;
using testsupport::MemoryInputStream;
using testsupport::MemoryOutputStream;
using Collector = testsupport::StreamCollector;

TEST(StatusStreamWriter, EncodesIntegersBigEndianAndTextsAsUtf8WithAByteCount) {
    MemoryOutputStream out;
    StatusStreamWriter writer(out);
    writer.writeInteger('M', 3002);
    writer.writeInteger('P', -2);
    writer.writeText('T', "abc");
    writer.writeText('D', "\xC3\xA9"); // U+00E9
    writer.writeText('G', "");
    writer.writeTag('F');
    writer.writeTag('$');
    EXPECT_EQ(out.bytes, std::string("M\x00\x00\x0B\xBA"
                                     "P\xFF\xFF\xFF\xFE"
                                     "T\x00\x03"
                                     "abc"
                                     "D\x00\x02\xC3\xA9"
                                     "G\x00\x00"
                                     "F$",
                                     26));
    EXPECT_EQ(out.flushes, 7); // every message flushed at once
}

TEST(StatusStreamWriter, CutsAnOverlongTextAtACharacterBoundary) {
    // 65534 ASCII bytes then a two-byte character: the character would end past 65535 bytes.
    std::string text(65534, 'a');
    text += "\xC3\xA9";
    text += "tail";
    std::string payload = StatusStreamWriter::encodeText(text);
    EXPECT_EQ(payload.substr(0, 2), std::string("\xFF\xFE", 2));
    EXPECT_EQ(payload.size(), 2u + 65534u);
    std::string exact(65535, 'b');
    EXPECT_EQ(StatusStreamWriter::encodeText(exact).size(), 2u + 65535u);
}

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

} // namespace

TEST(StatusStreamReader, HandsOnEveryMessageUntilTheEnd) {
    MemoryInputStream in(
        bytes({'M', 0, 0, 0, 10, 'T', 0, 0, 'P', 0, 0, 0, 5, 'G', 0, 1, 'g', 'D', 0, 1, 'd', 'F', '$', 'X'}));
    Collector c;
    EXPECT_TRUE(StatusStreamReader::read(in, c));
    EXPECT_EQ(c.events, (std::vector<std::string>{"M 10", "T ", "P 5", "G g", "D d", "F", "$"}));
    EXPECT_EQ(in.read(), 'X'); // nothing after "$" is read
}

TEST(StatusStreamReader, AnUnknownTagIsPrintedSignedAndFailsTheRun) {
    MemoryInputStream in(bytes({'M', 0, 0, 0, 1, 200, '$'}));
    Collector c;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(StatusStreamReader::read(in, c));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid byte received: -56\n");
    EXPECT_EQ(c.events, (std::vector<std::string>{"M 1", "F"}));
}

TEST(StatusStreamReader, TheEndOfTheStreamWhereAByteIsDueIsAnError) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> before;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"inside a text", bytes({'T', 0, 5, 'a', 'b'}), {}},
        {"inside a count", bytes({'D', 0}), {}},
        {"inside an integer", bytes({'M', 0, 0}), {}},
        {"after a failure", bytes({'F'}), {"F"}},
    };
    for (const auto& tc : cases) {
        MemoryInputStream in(tc.stream);
        Collector c;
        EXPECT_THROW(StatusStreamReader::read(in, c), IoError) << tc.name;
        EXPECT_EQ(c.events, tc.before) << tc.name;
    }
}
