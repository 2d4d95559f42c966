#pragma once
// LZMA-alone archives made by the tests: headers byte by byte, streams with liblzma's encoder (or the
// LZMA SDK's, for the headers liblzma refuses), and whole payloads from a folder with the payload tool.

#include "MemoryStreams.h"
#include "TestSupport.h"
#include "engine/base/Streams.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace lzmatest {

// The 13 header bytes: properties byte, dictionary size and stored size, little-endian.
inline std::string header(int properties, uint32_t dictionary, uint64_t size) {
    std::string h(1, static_cast<char>(properties));
    for (int i = 0; i < 4; ++i)
        h += static_cast<char>((dictionary >> (8 * i)) & 0xff);
    for (int i = 0; i < 8; ++i)
        h += static_cast<char>((size >> (8 * i)) & 0xff);
    return h;
}

inline constexpr uint64_t kUnknownSize = UINT64_MAX;

struct Encoding {
    uint32_t lc = 3, lp = 0, pb = 2;
    uint32_t dictionary = 1 << 16;
    bool storeSize = true;  // otherwise all ones
    bool endMarker = false; // always written when the size is not stored
};

// Codes what is left of strm's input to its end, appending the output to out, and ends strm.
inline void finish(lzma_stream& strm, std::string& out) {
    uint8_t buffer[1 << 16];
    lzma_ret ret;
    do {
        strm.next_out = buffer;
        strm.avail_out = sizeof buffer;
        ret = lzma_code(&strm, LZMA_FINISH);
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - strm.avail_out);
    } while (ret == LZMA_OK);
    EXPECT_EQ(ret, LZMA_STREAM_END);
    lzma_end(&strm);
}

// data coded as an LZMA-alone file.
inline std::string encode(const std::string& data, const Encoding& e = {}) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 1);
    options.lc = e.lc;
    options.lp = e.lp;
    options.pb = e.pb;
    options.dict_size = e.dictionary;
    const bool marker = e.endMarker || !e.storeSize;
    options.ext_flags = marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream strm = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&strm, filters), LZMA_OK);
    std::string out = header(static_cast<int>((e.pb * 5 + e.lp) * 9 + e.lc), e.dictionary,
                             e.storeSize ? data.size() : kUnknownSize);
    strm.next_in = reinterpret_cast<const uint8_t*>(data.data());
    strm.avail_in = data.size();
    finish(strm, out);
    return out;
}

// head, then zeros zero bytes, then tail, coded as an LZMA-alone file without holding them all:
// for payloads of several GiB that are mostly zeros.
inline std::string encodeWithZeros(const std::string& head, uint64_t zeros, const std::string& tail) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 0);
    options.dict_size = 1 << 20;
    options.ext_flags = 0; // no end marker: the header holds the size
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream strm = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&strm, filters), LZMA_OK);
    std::string out = header(93, options.dict_size, head.size() + zeros + tail.size());
    static const std::string block(1 << 20, '\0');
    uint8_t buffer[1 << 16];
    auto feed = [&](const char* data, size_t size) {
        strm.next_in = reinterpret_cast<const uint8_t*>(data);
        strm.avail_in = size;
        lzma_ret ret;
        do {
            strm.next_out = buffer;
            strm.avail_out = sizeof buffer;
            ret = lzma_code(&strm, LZMA_RUN);
            out.append(reinterpret_cast<char*>(buffer), sizeof buffer - strm.avail_out);
        } while (ret == LZMA_OK && (strm.avail_in > 0 || strm.avail_out == 0));
    };
    feed(head.data(), head.size());
    for (uint64_t left = zeros; left > 0;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        feed(block.data(), n);
        left -= n;
    }
    feed(tail.data(), tail.size());
    finish(strm, out);
    return out;
}

// data coded as an LZMA-alone file by the LZMA SDK's encoder, which takes every lc up to 8 and lp up
// to 4 (liblzma's encoder and decoder stop at lc + lp = 4).
inline std::string encodeWithSdk(const std::string& data, const Encoding& e = {}) {
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 1;
    props.lc = static_cast<int>(e.lc);
    props.lp = static_cast<int>(e.lp);
    props.pb = static_cast<int>(e.pb);
    props.dictSize = e.dictionary;
    props.numThreads = 1;
    ISzAlloc alloc = {[](void*, size_t size) { return std::malloc(size); },
                      [](void*, void* address) { std::free(address); }};
    std::string stream(data.size() + data.size() / 2 + (1 << 16), '\0');
    SizeT streamSize = stream.size();
    Byte properties[LZMA_PROPS_SIZE];
    SizeT propertiesSize = LZMA_PROPS_SIZE;
    const bool marker = e.endMarker || !e.storeSize;
    SRes rc = LzmaEncode(reinterpret_cast<Byte*>(stream.data()), &streamSize,
                         reinterpret_cast<const Byte*>(data.data()), data.size(), &props, properties,
                         &propertiesSize, marker ? 1 : 0, nullptr, &alloc, &alloc);
    EXPECT_EQ(rc, SZ_OK);
    stream.resize(streamSize);
    EXPECT_EQ(properties[0], (e.pb * 5 + e.lp) * 9 + e.lc);
    // The encoder writes its own (rounded) dictionary size.
    std::string h = header(properties[0], 0, e.storeSize ? data.size() : kUnknownSize);
    h.replace(1, 4, reinterpret_cast<const char*>(properties + 1), 4);
    return h + stream;
}

// Bytes that compress somewhat but still need many matches and literals.
inline std::string sampleData(size_t size, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::string data;
    data.reserve(size);
    while (data.size() < size) {
        const char* words[] = {"skald ", "rune ", "tarnhold ", "keep ", "\n", "\x01\xff\x7f", "map "};
        data += words[random() % 7];
        if (random() % 5 == 0)
            data += static_cast<char>(random());
    }
    data.resize(size);
    return data;
}

// The payload tool run on a folder; a failure fails the calling test.
inline void makePayload(const std::string& folder, const std::string& archive, bool unknownSize = false) {
    std::vector<std::string> argv = {PAYLOAD_TOOL};
    if (unknownSize)
        argv.push_back("--unknown-size");
    argv.push_back(folder);
    argv.push_back(archive);
    auto result = support::run(argv);
    ASSERT_EQ(result.status, 0) << result.err;
}

} // namespace lzmatest
