// The header checks, the decoding of the stream behind the header, and the progress monitor.

#include "engine/extract/LzmaDecoder.h"
#include "LzmaFixture.h"
#include "engine/base/Errors.h"
#include "engine/extract/ExtractProgressMonitor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tarnhold;
using lzmatest::header;
using lzmatest::kUnknownSize;

namespace {

// One row of the header table. A row with an error text leaves the other expected fields at zero,
// because the test returns before it looks at them.
struct HeaderCase {
    const char* name;
    std::string bytes;
    const char* error; // null when accepted
    LzmaProperties properties;
    uint32_t dictionary;
    // Minus one stands for an unknown size: the test expects sizeKnown() to be true exactly when
    // this is zero or more.
    int64_t size;
};

class HeaderCheck : public testing::TestWithParam<HeaderCase> {};

// Runs readHeader on the row's bytes and takes one of two paths: a refusal must be an IoError with
// exactly the row's text, an accepted header must match in every field.
TEST_P(HeaderCheck, AcceptsOrRefusesWithTheFixedText) {
    const auto& c = GetParam();
    testsupport::MemoryInputStream in(c.bytes);
    if (c.error) {
        try {
            LzmaDecoder::readHeader(in);
            // FAIL records the failure and returns, so a header accepted by mistake does not reach
            // the checks below the if block.
            FAIL() << "accepted";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        return;
    }
    LzmaHeader h = LzmaDecoder::readHeader(in);
    EXPECT_EQ(h.properties.lc, c.properties.lc);
    EXPECT_EQ(h.properties.lp, c.properties.lp);
    EXPECT_EQ(h.properties.pb, c.properties.pb);
    EXPECT_EQ(h.dictionarySize, c.dictionary);
    EXPECT_EQ(h.uncompressedSize, c.size);
    EXPECT_EQ(h.sizeKnown(), c.size >= 0);
}

// The properties byte is (pb * 5 + lp) * 9 + lc, so 93 gives lc 3, lp 0, pb 2, and 224 gives 8, 4,
// 4, the largest valid set; 225 would need pb 5. A stored size of all ones reads as -1 in a signed
// 64-bit field. The cut to 12 bytes leaves the size field one byte short, while the cut to 4
// already ends inside the dictionary field, hence the two different texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderCheck,
    testing::Values(
        HeaderCase{"Properties93", header(93, 1 << 16, 10), nullptr, {3, 0, 2}, 1 << 16, 10},
        HeaderCase{"Properties224", header(224, 1 << 16, 10), nullptr, {8, 4, 4}, 1 << 16, 10},
        HeaderCase{"Properties225", header(225, 1 << 16, 10), "Incorrect stream properties", {}, 0, 0},
        HeaderCase{"Properties255", header(255, 1 << 16, 10), "Incorrect stream properties", {}, 0, 0},
        HeaderCase{"DictionaryZero", header(93, 0, 10), nullptr, {3, 0, 2}, 0, 10},
        HeaderCase{"DictionaryBelowTopBit", header(93, 0x7fffffff, 10), nullptr, {3, 0, 2}, 0x7fffffff, 10},
        HeaderCase{"DictionaryTopBit", header(93, 0x80000000u, 10), "Incorrect stream properties", {}, 0, 0},
        HeaderCase{"UnknownSize", header(93, 1 << 16, kUnknownSize), nullptr, {3, 0, 2}, 1 << 16, -1},
        HeaderCase{
            "FourBytes", header(93, 1 << 16, 10).substr(0, 4), "input .lzma file is too short", {}, 0, 0},
        HeaderCase{
            "EndsInTheSize", header(93, 1 << 16, 10).substr(0, 12), "Can't read stream size", {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One archive with its outcome. The name becomes part of the test's name, so it must be unique
// within its instantiation and hold only letters, digits and underscores.
struct DecodeCase {
    std::string name;
    std::string archive;
    std::string expected; // decoded bytes; empty with an error
    const char* error;
};

// Built on the first call and copied out afterwards. The generator has a fixed seed, so each call
// and each run sees the same 300000 bytes, more than four times the default dictionary of 65536.
std::string data() {
    static const std::string d = lzmatest::sampleData(300000);
    return d;
}

// Replaces bytes 1 to 4 of the header and keeps the properties byte, the stored size and the coded
// stream. The size of 0 passed to header() never gets into the result, since substr(0, 5) cuts it
// off.
std::string withDictionaryField(std::string archive, uint32_t dictionary) {
    return header(static_cast<uint8_t>(archive[0]), dictionary, 0).substr(0, 5) + archive.substr(5);
}

std::vector<DecodeCase> decodeCases() {
    const std::string d = data();
    const std::string known = lzmatest::encode(d);
    const std::string small = d.substr(0, 3000);
    std::string firstByteSet = known;
    // The header takes bytes 0 to 12, so index 13 is the first byte of the coded stream.
    firstByteSet[13] = 1; // the range coder's first byte is always 0
    // The rows with a wrong size put a new header before substr(13) of a real archive. That header
    // must repeat the encoder's defaults, properties 93 and dictionary 1 << 16, or the stream
    // would fail for another reason than its size. Rows with an error leave the expected bytes
    // empty, as the test does not compare them.
    return {
        {"KnownSizeWithoutEndMarker", known, d, nullptr},
        {"KnownSizeWithEndMarker", lzmatest::encode(d, {.endMarker = true}), d, nullptr},
        {"UnknownSizeToTheEndMarker", lzmatest::encode(d, {.storeSize = false}), d, nullptr},
        {"TrailingBytesAfterAKnownSizeAreLeft", known + "garbage", d, nullptr},
        {"OtherContextBits", lzmatest::encode(d, {.lc = 0, .lp = 4, .pb = 4}), d, nullptr},
        // A window of 4096 bytes holds every match of this small stream.
        {"DictionaryZeroWindow4096", withDictionaryField(lzmatest::encode(small, {.dictionary = 4096}), 0),
         small, nullptr},
        {"EmptyKnown", lzmatest::encode(""), "", nullptr},
        {"EmptyUnknown", lzmatest::encode("", {.storeSize = false}), "", nullptr},
        {"Truncated", known.substr(0, known.size() / 2), "", "Error in data stream"},
        {"TruncatedUnknownSize", lzmatest::encode(d, {.storeSize = false}).substr(0, 2000), "",
         "Error in data stream"},
        {"CorruptFirstByte", firstByteSet, "", "Error in data stream"},
        // At a known size the stream must end there, with or without an end marker.
        {"KnownSizeOneByteShortOfTheData", header(93, 1 << 16, d.size() - 1) + known.substr(13), "",
         "Error in data stream"},
        {"KnownSizeOneByteShortOfMarkedData",
         header(93, 1 << 16, d.size() - 1) + lzmatest::encode(d, {.endMarker = true}).substr(13), "",
         "Error in data stream"},
        {"KnownSizeLongerThanTheData", header(93, 1 << 16, d.size() + 1) + known.substr(13), "",
         "Error in data stream"},
        {"EndMarkerBeforeTheKnownSize",
         header(93, 1 << 16, d.size() + 1) + lzmatest::encode(d, {.endMarker = true}).substr(13), "",
         "Error in data stream"},
    };
}

// Headers that liblzma refuses but the format allows (any properties byte up to 224).
std::vector<DecodeCase> wideContextCases() {
    // Shorter than data(), yet still longer than the 65536 byte dictionary.
    const std::string d = data().substr(0, 100000);
    std::vector<DecodeCase> cases;
    // In every row lc + lp is at least 5, one or more above liblzma's limit of 4; a row within the
    // limit would belong in the comparison with liblzma further down.
    const struct {
        const char* name;
        uint32_t lc, lp, pb;
    } settings[] = {{"Lc8Lp4Pb4", 8, 4, 4}, {"Lc4Lp1Pb2", 4, 1, 2}, {"Lc5Lp0Pb0", 5, 0, 0},
                    {"Lc3Lp2Pb1", 3, 2, 1}, {"Lc8Lp0Pb2", 8, 0, 2}, {"Lc1Lp4Pb3", 1, 4, 3}};
    // Each setting gives two cases, with the size stored and with an end marker instead, so six
    // settings make twelve tests. The suffix keeps their names apart.
    for (const auto& s : settings) {
        cases.push_back(
            {s.name, lzmatest::encodeWithSdk(d, {.lc = s.lc, .lp = s.lp, .pb = s.pb}), d, nullptr});
        cases.push_back({std::string(s.name) + "UnknownSize",
                         lzmatest::encodeWithSdk(d, {.lc = s.lc, .lp = s.lp, .pb = s.pb, .storeSize = false}),
                         d, nullptr});
    }
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. It keeps whole archives out of the messages.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// The plain tests below use the same suite name without this fixture. They do not clash, because
// the parameterized ones run under the prefixes Cases/ and WideContext/.
class Decoding : public testing::TestWithParam<DecodeCase> {};

// Reads the header and then decodes from the same stream, which readHeader must leave at the first
// coded byte.
TEST_P(Decoding, DecodesToTheSizeOrEndMarkerAndReportsEveryDecoderErrorAlike) {
    const auto& c = GetParam();
    testsupport::MemoryInputStream in(c.archive);
    testsupport::MemoryOutputStream out;
    LzmaDecoder decoder;
    // Outside the try block on purpose: all rows have a header that is accepted, so an error text
    // may only come from decode.
    LzmaHeader h = LzmaDecoder::readHeader(in);
    if (c.error) {
        try {
            decoder.decode(h, in, out);
            FAIL() << "decoded " << out.bytes.size() << " bytes";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // After a failure some decoded bytes may not have been written yet, so the count may be
        // ahead of the output but never behind it.
        EXPECT_GE(decoder.decodedBytes(), static_cast<int64_t>(out.bytes.size()));
        return;
    }
    decoder.decode(h, in, out);
    // The size is compared by itself and the bytes through EXPECT_TRUE, so a mismatch shows the
    // two sizes instead of printing 300000 bytes twice.
    EXPECT_EQ(out.bytes.size(), c.expected.size());
    EXPECT_TRUE(out.bytes == c.expected);
    EXPECT_EQ(decoder.decodedBytes(), static_cast<int64_t>(c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Decoding, testing::ValuesIn(decodeCases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(WideContext, Decoding, testing::ValuesIn(wideContextCases()),
                         [](const auto& info) { return info.param.name; });

// A flipped bit near the end of a stream of known size never passes for a good decode.
TEST(Decoding, NoBitFlipInTheLastBytesDecodesToOtherBytes) {
    const std::string d = data().substr(0, 20000);
    const std::string known = lzmatest::encode(d);
    int wrong = 0;
    // Twelve bytes of eight bits give 96 damaged streams, each decoded by a new decoder.
    for (size_t at = known.size() - 12; at < known.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = known;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            testsupport::MemoryInputStream in(flipped);
            testsupport::MemoryOutputStream out;
            LzmaDecoder decoder;
            try {
                decoder.decode(LzmaDecoder::readHeader(in), in, out);
            } catch (const IoError& e) {
                // A refusal is a good outcome here, provided it carries the one text for stream
                // errors.
                EXPECT_STREQ(e.what(), "Error in data stream");
                continue;
            }
            // A flip that still decodes to the same bytes is allowed; only different output that
            // was accepted counts as wrong.
            if (!(out.bytes == d))
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// liblzma's decoding of an LZMA-alone file, as the reference where it decodes the header at all.
std::string decodeWithLiblzma(const std::string& archive) {
    // These checks are EXPECT and not ASSERT because ASSERT needs a function that returns void.
    // The memory limit of UINT64_MAX means no limit.
    lzma_stream strm = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_decoder(&strm, UINT64_MAX), LZMA_OK);
    strm.next_in = reinterpret_cast<const uint8_t*>(archive.data());
    strm.avail_in = archive.size();
    std::string out;
    // Runs the decoder to the end of the stream, expects LZMA_STREAM_END and frees strm, so strm
    // must not be used afterwards.
    lzmatest::finish(strm, out);
    return out;
}

// Both decoders, on streams of both encoders, for every setting liblzma also takes.
TEST(Decoding, MatchesLiblzmaByteForByteWhereBothDecode) {
    const std::string d = data();
    // With lp in steps of 2 and lc + lp at most 4 there are nine pairs; three values of pb and two
    // encoders make 54 archives.
    for (uint32_t lc = 0; lc <= 4; ++lc) {
        for (uint32_t lp = 0; lc + lp <= 4; lp += 2) {
            for (uint32_t pb : {0u, 2u, 4u}) {
                const lzmatest::Encoding e{.lc = lc, .lp = lp, .pb = pb};
                for (const std::string& archive : {lzmatest::encode(d, e), lzmatest::encodeWithSdk(d, e)}) {
                    SCOPED_TRACE(testing::Message() << "lc " << lc << " lp " << lp << " pb " << pb);
                    testsupport::MemoryInputStream in(archive);
                    testsupport::MemoryOutputStream out;
                    LzmaDecoder decoder;
                    decoder.decode(LzmaDecoder::readHeader(in), in, out);
                    const std::string reference = decodeWithLiblzma(archive);
                    // Without this check two outputs cut short at the same place would count as a
                    // match.
                    EXPECT_EQ(reference.size(), d.size());
                    EXPECT_TRUE(out.bytes == reference);
                }
            }
        }
    }
}

// Holds the decoder that the monitor is allowed to see. It starts as null, which means that no
// decoding is under way.
struct FakeSource : DecoderSource {
    std::atomic<std::shared_ptr<const LzmaDecoder>> current;
    std::shared_ptr<const LzmaDecoder> decoder() const override { return current.load(); }
};

// Keeps each reported value in order, so that a repeated or missing report shows up in the
// comparison.
struct Recorder : ProgressCallback {
    std::vector<int32_t> values;
    void progressed(int32_t units) override { values.push_back(units); }
};

// The division rounds down, so 511 bytes weigh 0 and 512 weigh 1, while 1048576 bytes weigh 2048.
// An unknown size of -1 must give 0 and not a negative weight.
TEST(ExtractProgressMonitor, WeightIsTheStoredSizeIn512ByteUnitsAndZeroWhenUnknown) {
    FakeSource source;
    Recorder recorder;
    const std::pair<int64_t, int32_t> cases[] = {{511, 0}, {512, 1}, {1048576, 2048}, {-1, 0}, {0, 0}};
    for (auto [size, weight] : cases)
        EXPECT_EQ(ExtractProgressMonitor(source, recorder, size).weight(), weight) << size;
}

TEST(ExtractProgressMonitor, ReportsOnlyChangesNeverZeroAndOnlyWhileADecoderIsExposed) {
    // Each write of the decoder stops until the test lets it go, so the count is still while polled.
    struct GatedOutput : OutputStream {
        using OutputStream::write;
        // Guards both counters, which the decoding thread and the test thread share.
        std::mutex lock;
        std::condition_variable changed;
        int writesStarted = 0, writesAllowed = 0;
        // Announces the write and then blocks the decoding thread until that many writes are
        // allowed. The predicate is checked under the lock, so a permission given early is not
        // lost and a spurious wakeup does no harm.
        void write(const uint8_t*, int, int) override {
            std::unique_lock<std::mutex> g(lock);
            ++writesStarted;
            changed.notify_all();
            changed.wait(g, [&] { return writesAllowed >= writesStarted; });
        }
        void waitForWrite(int n) {
            std::unique_lock<std::mutex> g(lock);
            changed.wait(g, [&] { return writesStarted >= n; });
        }
        // The number is a running total and not an increment: allow(3) lets the first three writes
        // through.
        void allow(int n) {
            std::lock_guard<std::mutex> g(lock);
            writesAllowed = n;
            changed.notify_all();
        }
    } out;

    const std::string d = lzmatest::sampleData(1 << 20);
    FakeSource source;
    Recorder recorder;
    ExtractProgressMonitor monitor(source, recorder, static_cast<int64_t>(d.size()));
    monitor.poll(); // before the decoder exists
    auto decoder = std::make_shared<LzmaDecoder>();
    source.current.store(decoder);
    monitor.poll(); // exposed but nothing decoded yet: 0 is never reported
    EXPECT_TRUE(recorder.values.empty());

    testsupport::MemoryInputStream in(lzmatest::encode(d));
    // The thread uses in, decoder and out by reference, so it must be joined before they go. An
    // ASSERT that returned before the join would destroy a running thread and end the process.
    std::thread decoding([&] {
        LzmaHeader h = LzmaDecoder::readHeader(in);
        decoder->decode(h, in, out);
    });
    std::vector<int32_t> expected;
    // At each turn the decoder stands still inside write number `write`, so the polls and the
    // expected value read the same count. One report per write requires the count to grow by at
    // least one unit of 512 bytes between writes.
    for (int write = 1;; ++write) {
        out.waitForWrite(write);
        monitor.poll();
        monitor.poll(); // no change, no report
        expected.push_back(static_cast<int32_t>(decoder->decodedBytes() / 512));
        // Leaves the loop with the current write still blocked, so the release after the loop is
        // needed for the join to return.
        if (decoder->decodedBytes() == static_cast<int64_t>(d.size()))
            break;
        out.allow(write);
    }
    out.allow(1000);
    decoding.join();
    monitor.poll(); // the count has not moved since the last poll
    source.current.store(nullptr);
    monitor.poll(); // decoding over
    EXPECT_EQ(recorder.values, expected);
    // At least two writes are needed to show that a change is reported; the last value must reach
    // the full weight, 1048576 / 512 = 2048.
    EXPECT_GE(expected.size(), 2u);
    EXPECT_EQ(expected.back(), monitor.weight());
}

} // namespace
