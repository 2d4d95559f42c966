/*
 * Moves bytes between memory and file descriptors, with the single-byte and string forms reduced
 * to the block read and write that a concrete stream supplies. A descriptor of -1 marks a closed
 * stream, on which block calls throw IoError before reaching the system.
 */
#include "engine/base/Streams.h"

#include "engine/base/Errors.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarnhold {

int InputStream::read() {
    uint8_t b = 0;
    int n = read(&b, 0, 1);
    return n == 1 ? b : -1;
}

void OutputStream::write(int b) {
    uint8_t byte = static_cast<uint8_t>(b & 0xff);
    write(&byte, 0, 1);
}

void OutputStream::write(const std::string& bytes) {
    write(reinterpret_cast<const uint8_t*>(bytes.data()), 0, static_cast<int>(bytes.size()));
}

FdInputStream::~FdInputStream() {
    close();
}

int FdInputStream::read(uint8_t* buffer, int offset, int count) {
    if (fd_ < 0)
        throw IoError("Stream closed");
    if (count <= 0)
        return 0;
    for (;;) {
        ssize_t n = ::read(fd_, buffer + offset, static_cast<size_t>(count));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return -1;
        if (errno != EINTR)
            throw IoError(std::string("read failed: ") + std::strerror(errno));
    }
}

void FdInputStream::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a repeated close, such as the destructor's after an explicit one, do nothing; the
        // number may by then belong to another file.
        fd_ = -1;
    }
}

FdOutputStream::~FdOutputStream() {
    close();
}

void FdOutputStream::write(const uint8_t* buffer, int offset, int count) {
    if (fd_ < 0)
        throw IoError("Stream closed");
    const uint8_t* p = buffer + offset;
    size_t left = count > 0 ? static_cast<size_t>(count) : 0;
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(std::string("write failed: ") + std::strerror(errno));
        }
        // The system may take fewer bytes than offered: if it takes 4 of 10, p moves on by 4 and 6
        // are left.
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void FdOutputStream::close() {
    if (fd_ >= 0) {
        if (owned_)
            ::close(fd_);
        // A descriptor that is not owned stays open, but this stream still refuses further writes.
        fd_ = -1;
    }
}

bool readFully(InputStream& in, uint8_t* buffer, int count) {
    int done = 0;
    while (done < count) {
        // For 5 bytes, a first read of 2 makes the next one ask for 3 at offset 2.
        int n = in.read(buffer, done, count - done);
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace tarnhold
