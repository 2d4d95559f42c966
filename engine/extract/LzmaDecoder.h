#pragma once
// The LZMA-alone header as this program reads and checks it, and the decoder of the stream behind
// it (the LZMA SDK's decoder, which takes every valid header), which publishes how many bytes it has
// produced so far.

#include "engine/base/Streams.h"

#include <atomic>
#include <cstdint>

namespace tarnhold {

struct LzmaProperties {
    int lc = 0; // literal context bits
    int lp = 0; // literal position bits
    int pb = 0; // position bits
};

struct LzmaHeader {
    LzmaProperties properties;
    uint32_t dictionarySize = 0;
    int64_t uncompressedSize = -1; // negative: unknown, the stream ends with its end marker
    bool sizeKnown() const { return uncompressedSize >= 0; }
};

class LzmaDecoder {
public:
    // The properties byte (pb * 5 + lp) * 9 + lc split up; false when it is above 224.
    static bool splitProperties(int value, LzmaProperties& out);
    // Reads the 13 header bytes and checks them: IoError "input .lzma file is too short",
    // "Incorrect stream properties" or "Can't read stream size".
    static LzmaHeader readHeader(InputStream& in);

    // Decodes the stream that follows the header into out until the known size is reached or, for
    // an unknown size, to the end marker. Every error of the decoder (also data that ends early) is
    // IoError "Error in data stream"; a window the process cannot allocate is IoError "Not enough
    // memory for the dictionary: ..." with the bytes it needs; errors of in and out pass as they are.
    void decode(const LzmaHeader& header, InputStream& in, OutputStream& out);

    // Bytes produced so far; read whole from any thread.
    int64_t decodedBytes() const { return decodedBytes_.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> decodedBytes_{0};
};

} // namespace tarnhold
