#include "engine/extract/LzmaDecoder.h"

#include "engine/base/Errors.h"
#include "engine/extract/LzmaArchiveFile.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarnhold {

namespace {

constexpr int kMaxPropertiesByte = (4 * 5 + 4) * 9 + 8; // 224
constexpr int kInputBufferSize = 1 << 16;
// Decoded data goes out in pieces of about this size, and whenever the window wraps.
constexpr size_t kFlushSize = 1 << 18;

IoError dataError() {
    return IoError("Error in data stream");
}

// Plain malloc, so that a dictionary the process cannot have is an answer, not an exception.
void* allocate(void*, size_t size) {
    return std::malloc(size);
}
void release(void*, void* address) {
    std::free(address);
}
ISzAlloc kAllocator = {allocate, release};

struct DecoderGuard {
    CLzmaDec state;
    DecoderGuard() { LzmaDec_Construct(&state); }
    ~DecoderGuard() { LzmaDec_Free(&state, &kAllocator); }
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;
};

std::string memoryError(uint32_t dictionarySize) {
    const uint64_t window = std::max<uint64_t>(dictionarySize, 4096);
    return "Not enough memory for the dictionary: it needs " + std::to_string(window) + " bytes (" +
           std::to_string((window + (1 << 20) - 1) >> 20) + " MiB)";
}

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

// The LZMA SDK's decoder: unlike liblzma's it takes every header the format allows (lc + lp above 4
// included), and it decodes into its own window, from which the output is written directly.
void LzmaDecoder::decode(const LzmaHeader& header, InputStream& in, OutputStream& out) {
    const auto& p = header.properties;
    uint8_t properties[LZMA_PROPS_SIZE] = {static_cast<uint8_t>((p.pb * 5 + p.lp) * 9 + p.lc)};
    for (int i = 0; i < 4; ++i)
        properties[1 + i] = static_cast<uint8_t>(header.dictionarySize >> (8 * i));

    DecoderGuard guard;
    CLzmaDec& state = guard.state;
    const SRes allocated = LzmaDec_Allocate(&state, properties, LZMA_PROPS_SIZE, &kAllocator);
    if (allocated == SZ_ERROR_MEM)
        throw IoError(memoryError(header.dictionarySize));
    if (allocated != SZ_OK)
        throw dataError();
    LzmaDec_Init(&state);

    const uint64_t size = header.sizeKnown() ? static_cast<uint64_t>(header.uncompressedSize) : UINT64_MAX;
    uint64_t total = 0;
    size_t written = 0; // the part of the window up to which the output has been written
    auto flush = [&] {
        if (state.dicPos > written)
            out.write(state.dic, static_cast<int>(written), static_cast<int>(state.dicPos - written));
        written = state.dicPos;
    };

    std::vector<uint8_t> input(kInputBufferSize);
    size_t inputPos = 0, inputSize = 0;
    bool inputEnded = false;
    for (;;) {
        if (inputPos == inputSize && !inputEnded) {
            int n = in.read(input.data(), 0, kInputBufferSize);
            inputEnded = n < 0;
            inputPos = 0;
            inputSize = n < 0 ? 0 : static_cast<size_t>(n);
        }
        if (state.dicPos == state.dicBufSize) {
            flush();
            state.dicPos = 0;
            written = 0;
        }
        // Never past a known size: a stream may go on (an end marker, other bytes) after it. The call
        // that can reach the size asks the decoder whether the stream properly ends there.
        const uint64_t remaining = size - total;
        const SizeT room =
            static_cast<SizeT>(std::min<uint64_t>(state.dicBufSize - state.dicPos, kFlushSize));
        const SizeT limit = state.dicPos + static_cast<SizeT>(std::min<uint64_t>(room, remaining));
        const ELzmaFinishMode mode =
            header.sizeKnown() && remaining <= room ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        SizeT consumed = inputSize - inputPos;
        const SizeT before = state.dicPos;
        ELzmaStatus status;
        const SRes result =
            LzmaDec_DecodeToDic(&state, limit, input.data() + inputPos, &consumed, mode, &status);
        inputPos += consumed;
        total += state.dicPos - before;
        decodedBytes_.store(static_cast<int64_t>(total), std::memory_order_relaxed);
        if (result != SZ_OK)
            throw dataError();
        if (state.dicPos - written >= kFlushSize)
            flush();
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            // An end marker before the known size is a stream that lost its end.
            if (header.sizeKnown() && total != size)
                throw dataError();
            flush();
            return;
        }
        if (header.sizeKnown() && total == size) {
            if (status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) {
                flush();
                return;
            }
            // The decoder looks for an end marker in what follows; without more there is none.
            if (inputEnded && consumed == 0)
                throw dataError();
            continue;
        }
        if (inputEnded && consumed == 0 && state.dicPos == before)
            throw dataError(); // the data ends early
    }
}

} // namespace tarnhold
