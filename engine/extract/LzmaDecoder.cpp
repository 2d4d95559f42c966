#include "engine/extract/LzmaDecoder.h"

#include "engine/base/Errors.h"
#include "engine/extract/LzmaArchiveFile.h"

#include <lzma.h>

#include <memory>
#include <vector>

namespace tarnhold {

namespace {

constexpr int kMaxPropertiesByte = (4 * 5 + 4) * 9 + 8; // 224
constexpr int kInputBufferSize = 1 << 16;
constexpr int kOutputBufferSize = 1 << 18;

IoError dataError() {
    return IoError("Error in data stream");
}

struct StreamGuard {
    lzma_stream stream = LZMA_STREAM_INIT;
    ~StreamGuard() { lzma_end(&stream); }
};

} // namespace

bool LzmaDecoder::splitProperties(int value, LzmaProperties& out) {
    if (value < 0 || value > kMaxPropertiesByte)
        return false;
    out.lc = value % 9;
    out.lp = (value / 9) % 5;
    out.pb = value / 45;
    return true;
}

LzmaHeader LzmaDecoder::readHeader(InputStream& in) {
    uint8_t properties[5];
    if (!readFully(in, properties, 5))
        throw IoError("input .lzma file is too short");
    LzmaHeader header;
    uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i)
        dictionary |= static_cast<uint32_t>(properties[1 + i]) << (8 * i);
    if (!splitProperties(properties[0], header.properties) || (dictionary & 0x80000000u) != 0)
        throw IoError("Incorrect stream properties");
    header.dictionarySize = dictionary;
    header.uncompressedSize = LzmaArchiveFile::readSize(in);
    return header;
}

void LzmaDecoder::decode(const LzmaHeader& header, InputStream& in, OutputStream& out) {
    lzma_options_lzma options{};
    options.dict_size = header.dictionarySize;
    options.lc = static_cast<uint32_t>(header.properties.lc);
    options.lp = static_cast<uint32_t>(header.properties.lp);
    options.pb = static_cast<uint32_t>(header.properties.pb);
    // A known size ends the stream by itself; an end marker right after it is still allowed.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    const uint64_t size = header.sizeKnown() ? static_cast<uint64_t>(header.uncompressedSize) : UINT64_MAX;
    lzma_set_ext_size(options, size);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    StreamGuard guard;
    lzma_stream& strm = guard.stream;
    // Fails for settings the header allows but liblzma does not decode (lc + lp above 4), and when
    // the dictionary cannot be allocated.
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK)
        throw dataError();

    std::vector<uint8_t> input(kInputBufferSize);
    std::vector<uint8_t> output(kOutputBufferSize);
    bool inputEnded = false;
    strm.next_out = output.data();
    strm.avail_out = output.size();
    for (;;) {
        if (strm.avail_in == 0 && !inputEnded) {
            int n = in.read(input.data(), 0, kInputBufferSize);
            if (n < 0) {
                inputEnded = true;
            } else {
                strm.next_in = input.data();
                strm.avail_in = static_cast<size_t>(n);
            }
        }
        lzma_ret ret = lzma_code(&strm, inputEnded ? LZMA_FINISH : LZMA_RUN);
        decodedBytes_.store(static_cast<int64_t>(strm.total_out), std::memory_order_relaxed);
        const bool done = ret == LZMA_STREAM_END || (header.sizeKnown() && strm.total_out >= size);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END)
            throw dataError();
        if (strm.avail_out == 0 || done) {
            out.write(output.data(), 0, static_cast<int>(output.size() - strm.avail_out));
            strm.next_out = output.data();
            strm.avail_out = output.size();
        }
        if (done)
            return;
    }
}

} // namespace tarnhold
