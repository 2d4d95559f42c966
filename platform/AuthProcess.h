#pragma once
// The process object of a program started with administrator rights: its standard input and output
// share one descriptor, closed when the second of the two streams closes. There is no error
// stream, and the program can be neither waited for nor destroyed.

#include "engine/base/Process.h"

#include <cstdint>
#include <string>

namespace tarnhold {

class AuthProcess;

class AuthProcessInputStream : public InputStream {
public:
    explicit AuthProcessInputStream(AuthProcess& owner) : owner_(owner) {}
    ~AuthProcessInputStream() override;
    AuthProcessInputStream(const AuthProcessInputStream&) = delete;
    AuthProcessInputStream& operator=(const AuthProcessInputStream&) = delete;
    int read() override;
    int read(uint8_t* buffer, int offset, int count) override;
    void close() override;

private:
    AuthProcess& owner_;
    uint8_t one_ = 0;
};

class AuthProcessOutputStream : public OutputStream {
public:
    explicit AuthProcessOutputStream(AuthProcess& owner) : owner_(owner) {}
    ~AuthProcessOutputStream() override;
    AuthProcessOutputStream(const AuthProcessOutputStream&) = delete;
    AuthProcessOutputStream& operator=(const AuthProcessOutputStream&) = delete;
    using OutputStream::write;
    void write(int b) override;
    void write(const uint8_t* buffer, int offset, int count) override;
    void close() override;

private:
    AuthProcess& owner_;
    uint8_t one_ = 0;
};

class AuthProcess : public Process {
public:
    AuthProcess(std::string name, int readDescriptor, int writeDescriptor);
    AuthProcess(const AuthProcess&) = delete;
    AuthProcess& operator=(const AuthProcess&) = delete;

    // The descriptor calls, answering instead of raising: bytes read (0 at the end) or -errno;
    // count or -errno (0 after a short write); 0 or errno. -22 / 22 for no buffer or a negative
    // descriptor. No call is retried.
    static int read(int descriptor, uint8_t* buffer, int offset, int count);
    static int write(int descriptor, const uint8_t* buffer, int offset, int count);
    static int close(int descriptor);

    OutputStream& outputStream() override { return output_; }
    InputStream& inputStream() override { return input_; }
    InputStream& errorStream() override;
    int waitForExit() override;
    void destroy() override;
    std::string toString() const override { return name_; }
    int readDescriptor() const { return readDescriptor_; }   // -1 once the input stream is closed
    int writeDescriptor() const { return writeDescriptor_; } // -1 once the output stream is closed

private:
    friend class AuthProcessInputStream;
    friend class AuthProcessOutputStream;
    // Marks own closed and closes the descriptor unless other still uses it; 0 or errno.
    static int closeShared(int& own, int other);

    std::string name_;
    // Declared before the streams, which close through them when they are destroyed.
    int readDescriptor_;
    int writeDescriptor_;
    AuthProcessInputStream input_;
    AuthProcessOutputStream output_;
};

} // namespace tarnhold
