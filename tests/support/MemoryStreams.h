#pragma once
// In-memory streams for the helper tests, and an output that fails chosen messages.

#include "engine/base/Errors.h"
#include "engine/base/Streams.h"
#include "engine/helper/StatusStream.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class MemoryInputStream : public tarnhold::InputStream {
public:
    explicit MemoryInputStream(std::string bytes) : bytes_(std::move(bytes)) {}
    using tarnhold::InputStream::read;
    int read(uint8_t* buffer, int offset, int count) override {
        if (pos_ >= bytes_.size())
            return -1;
        size_t n = std::min(bytes_.size() - pos_, static_cast<size_t>(count));
        bytes_.copy(reinterpret_cast<char*>(buffer + offset), n, pos_);
        pos_ += n;
        return static_cast<int>(n);
    }

private:
    std::string bytes_;
    size_t pos_ = 0;
};

class MemoryOutputStream : public tarnhold::OutputStream {
public:
    using tarnhold::OutputStream::write;
    // Decides, from the bytes of one write, whether that write fails.
    std::function<bool(const std::string&)> failWhen;
    void write(const uint8_t* buffer, int offset, int count) override {
        std::string chunk(reinterpret_cast<const char*>(buffer + offset), static_cast<size_t>(count));
        std::lock_guard<std::mutex> g(lock);
        if (failWhen && failWhen(chunk))
            throw tarnhold::IoError("Broken pipe");
        bytes += chunk;
    }
    void flush() override {
        std::lock_guard<std::mutex> g(lock);
        ++flushes;
    }
    void close() override { closed = true; }
    std::mutex lock;
    std::string bytes;
    int flushes = 0;
    bool closed = false;
};

// Every message of a status stream as one short line ("M 10", "D text", "$").
struct StreamCollector : tarnhold::InstallProgressListener {
    std::vector<std::string> events;
    void onTitle(const std::string& t) override { events.push_back("T " + t); }
    void onDebug(const std::string& t) override { events.push_back("G " + t); }
    void onMessage(const std::string& t) override { events.push_back("D " + t); }
    void onMaximum(int32_t v) override { events.push_back("M " + std::to_string(v)); }
    void onProgress(int32_t v) override { events.push_back("P " + std::to_string(v)); }
    void onFailed() override { events.push_back("F"); }
    void onFinished() override { events.push_back("$"); }
};

// The messages of a whole stream; a stream without "$" shows as a last event "<end>".
inline std::vector<std::string> messagesOf(const std::string& stream) {
    MemoryInputStream in(stream);
    StreamCollector c;
    try {
        tarnhold::StatusStreamReader::read(in, c);
    } catch (const tarnhold::IoError&) {
        c.events.push_back("<end>");
    }
    return c.events;
}

} // namespace testsupport
