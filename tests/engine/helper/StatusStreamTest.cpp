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

TEST(StatusStreamWriter, SendsEachByteThatIsNotPartOfAWellFormedCharacterAsTheReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    struct Case {
        const char* name;
        std::string text;
        std::string sent;
    };
    const Case cases[] = {
        {"bytes of no character", "a\xFF\xFEz", "a" + r + r + "z"},
        {"lone continuation", "\x80", r},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"cut character at the end", "x\xE2\x82", "x" + r + r},
        {"cut character before ASCII", "\xF0\x9F\x98z", r + r + r + "z"},
        {"well-formed characters stay", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBD",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBD"},
    };
    for (const auto& tc : cases) {
        std::string payload = StatusStreamWriter::encodeText(tc.text);
        EXPECT_EQ(payload.substr(2), tc.sent) << tc.name;
        EXPECT_EQ(payload.size() - 2, static_cast<size_t>(static_cast<uint8_t>(payload[0]) << 8 |
                                                          static_cast<uint8_t>(payload[1])))
            << tc.name;
    }

    // The replacement is what the cut measures: 65534 bytes then one invalid byte leave no room
    // for its three bytes.
    std::string nearlyFull(65534, 'a');
    EXPECT_EQ(StatusStreamWriter::encodeText(nearlyFull + "\xFF").size(), 2u + 65534u);
    std::string exactFit = StatusStreamWriter::encodeText(std::string(65532, 'a') + "\xFF");
    EXPECT_EQ(exactFit.size(), 2u + 65535u);
    EXPECT_EQ(exactFit.substr(2 + 65532), r);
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
