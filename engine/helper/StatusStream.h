#pragma once
// The helper's status stream: a tag byte, then its payload. Integers are 32-bit signed big-endian;
// texts a 16-bit big-endian byte count and that many bytes of UTF-8. Nothing else is in the stream.

#include "engine/base/Streams.h"

#include <cstdint>
#include <string>

namespace tarnhold {

namespace status {
inline constexpr uint8_t kMaximum = 'M';
inline constexpr uint8_t kTitle = 'T';
inline constexpr uint8_t kMessage = 'D';
inline constexpr uint8_t kDebug = 'G';
inline constexpr uint8_t kProgress = 'P';
inline constexpr uint8_t kFailed = 'F';
inline constexpr uint8_t kEnd = '$';
} // namespace status

// Writes whole messages, each with one write and a flush. Not locked: the helper serialises callers.
class StatusStreamWriter {
public:
    explicit StatusStreamWriter(OutputStream& out) : out_(out) {}
    void writeInteger(uint8_t tag, int32_t value);
    // A byte that is not part of a well-formed UTF-8 character is sent as U+FFFD; a text longer
    // than 65535 bytes is then cut at the last character boundary that fits.
    void writeText(uint8_t tag, const std::string& text);
    void writeTag(uint8_t tag);
    void close() { out_.close(); }

    // The bytes of one text payload: count and UTF-8, replaced and cut as above.
    static std::string encodeText(const std::string& text);

private:
    void send(const std::string& bytes);
    OutputStream& out_;
};

// What the reader hands on, one operation per message kind.
class InstallProgressListener {
public:
    virtual ~InstallProgressListener() = default;
    virtual void onTitle(const std::string& text) = 0;
    virtual void onDebug(const std::string& text) = 0;
    virtual void onMessage(const std::string& text) = 0;
    virtual void onMaximum(int32_t value) = 0;
    virtual void onProgress(int32_t value) = 0;
    virtual void onFailed() = 0;
    virtual void onFinished() = 0;
};

class StatusStreamReader {
public:
    // Reads messages until "$" (handed on, then true). An unknown tag prints "Invalid byte
    // received: " and its signed value on the error output, calls onFailed and answers false. The
    // end of the stream where a tag or payload byte is due is an IoError.
    static bool read(InputStream& in, InstallProgressListener& listener);
};

} // namespace tarnhold
