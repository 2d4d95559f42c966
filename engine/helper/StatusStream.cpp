#include "engine/helper/StatusStream.h"

#include "engine/base/Errors.h"

#include <iostream>

namespace tarnhold {

namespace {

constexpr size_t kMaxTextBytes = 65535;

void appendInteger(std::string& bytes, int32_t value) {
    auto u = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((u >> shift) & 0xff));
}

// The length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when the byte there does not begin one.
size_t utf8SequenceAt(const std::string& text, size_t i) {
    auto byte = [&](size_t k) { return i + k < text.size() ? static_cast<uint8_t>(text[i + k]) : 0; };
    auto continuation = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    uint8_t b0 = byte(0);
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        uint8_t low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        return byte(1) >= low && byte(1) <= high && continuation(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        uint8_t low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return byte(1) >= low && byte(1) <= high && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// Names on this system are bytes, not necessarily UTF-8: every byte that is not part of a
// well-formed character goes out as U+FFFD, so the stream always holds what it says it holds.
std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = utf8SequenceAt(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// Backs off from a cut inside a multi-byte character, so the cut text stays valid UTF-8.
size_t utf8Cut(const std::string& text, size_t limit) {
    if (text.size() <= limit)
        return text.size();
    size_t cut = limit;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

void readPayload(InputStream& in, uint8_t* buffer, int count) {
    if (!readFully(in, buffer, count))
        throw IoError("The status stream ended inside a message");
}

int32_t readInteger(InputStream& in) {
    uint8_t b[4];
    readPayload(in, b, 4);
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
                                uint32_t(b[3]));
}

std::string readText(InputStream& in) {
    uint8_t b[2];
    readPayload(in, b, 2);
    int count = (b[0] << 8) | b[1];
    std::string text(static_cast<size_t>(count), '\0');
    if (count > 0)
        readPayload(in, reinterpret_cast<uint8_t*>(text.data()), count);
    return text;
}

} // namespace

std::string StatusStreamWriter::encodeText(const std::string& raw) {
    const std::string text = validUtf8(raw);
    size_t n = utf8Cut(text, kMaxTextBytes);
    std::string bytes;
    bytes.reserve(n + 2);
    bytes.push_back(static_cast<char>((n >> 8) & 0xff));
    bytes.push_back(static_cast<char>(n & 0xff));
    bytes.append(text, 0, n);
    return bytes;
}

void StatusStreamWriter::send(const std::string& bytes) {
    out_.write(bytes);
    out_.flush();
}

void StatusStreamWriter::writeInteger(uint8_t tag, int32_t value) {
    std::string bytes(1, static_cast<char>(tag));
    appendInteger(bytes, value);
    send(bytes);
}

void StatusStreamWriter::writeText(uint8_t tag, const std::string& text) {
    send(std::string(1, static_cast<char>(tag)) + encodeText(text));
}

void StatusStreamWriter::writeTag(uint8_t tag) {
    send(std::string(1, static_cast<char>(tag)));
}

bool StatusStreamReader::read(InputStream& in, InstallProgressListener& listener) {
    for (;;) {
        int byte = in.read();
        if (byte < 0)
            throw IoError("The status stream ended before its end message");
        switch (static_cast<uint8_t>(byte)) {
        case status::kTitle:
            listener.onTitle(readText(in));
            break;
        case status::kDebug:
            listener.onDebug(readText(in));
            break;
        case status::kMessage:
            listener.onMessage(readText(in));
            break;
        case status::kMaximum:
            listener.onMaximum(readInteger(in));
            break;
        case status::kProgress:
            listener.onProgress(readInteger(in));
            break;
        case status::kFailed:
            listener.onFailed();
            break;
        case status::kEnd:
            listener.onFinished();
            return true;
        default:
            // One write, so the line never mixes with the helper's error output echoed meanwhile.
            std::cerr << ("Invalid byte received: " + std::to_string(static_cast<int8_t>(byte)) + "\n")
                      << std::flush;
            listener.onFailed();
            return false;
        }
    }
}

} // namespace tarnhold
