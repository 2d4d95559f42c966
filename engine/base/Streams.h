#pragma once
// Byte streams in the shape the engine's processes and pipes need: every read or write is one call
// on the underlying channel, nothing is held back unless a stream says so.

#include <cstdint>
#include <string>

namespace tarnhold {

class InputStream {
public:
    virtual ~InputStream() = default;
    // One byte 0..255, or -1 at the end of the stream.
    virtual int read();
    // Up to count bytes into buffer + offset: the number read (at least 1), or -1 at the end.
    virtual int read(uint8_t* buffer, int offset, int count) = 0;
    virtual void close() {}
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // The low 8 bits of b.
    virtual void write(int b);
    // All count bytes from buffer + offset, or an IoError.
    virtual void write(const uint8_t* buffer, int offset, int count) = 0;
    void write(const std::string& bytes);
    virtual void flush() {}
    virtual void close() {}
};

// A stream over a file descriptor that it owns and closes. Interrupted calls are retried.
class FdInputStream : public InputStream {
public:
    explicit FdInputStream(int fd) : fd_(fd) {}
    ~FdInputStream() override;
    FdInputStream(const FdInputStream&) = delete;
    FdInputStream& operator=(const FdInputStream&) = delete;
    using InputStream::read;
    int read(uint8_t* buffer, int offset, int count) override;
    void close() override;
    int fd() const { return fd_; }

private:
    int fd_;
};

class FdOutputStream : public OutputStream {
public:
    explicit FdOutputStream(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    ~FdOutputStream() override;
    FdOutputStream(const FdOutputStream&) = delete;
    FdOutputStream& operator=(const FdOutputStream&) = delete;
    using OutputStream::write;
    void write(const uint8_t* buffer, int offset, int count) override;
    void close() override;
    int fd() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

// Reads exactly count bytes; false when the stream ended first (what was read stays in buffer).
bool readFully(InputStream& in, uint8_t* buffer, int count);

} // namespace tarnhold
