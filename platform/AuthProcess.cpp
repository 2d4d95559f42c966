#include "platform/AuthProcess.h"

#include "engine/base/Errors.h"

#include <cerrno>
#include <unistd.h>

namespace tarnhold {

namespace {

constexpr int kInvalid = EINVAL; // 22

[[noreturn]] void failErrno(int number) {
    throw IoError("Errno: " + std::to_string(number));
}

} // namespace

AuthProcess::AuthProcess(std::string name, int readDescriptor, int writeDescriptor)
    : name_(std::move(name)), readDescriptor_(readDescriptor), writeDescriptor_(writeDescriptor),
      input_(*this), output_(*this) {}

int AuthProcess::read(int descriptor, uint8_t* buffer, int offset, int count) {
    if (!buffer)
        return -kInvalid;
    errno = 0;
    ssize_t n = ::read(descriptor, buffer + offset, static_cast<size_t>(count));
    return n >= 0 ? static_cast<int>(n) : -errno;
}

int AuthProcess::write(int descriptor, const uint8_t* buffer, int offset, int count) {
    if (!buffer)
        return -kInvalid;
    errno = 0;
    ssize_t n = ::write(descriptor, buffer + offset, static_cast<size_t>(count));
    return n == count ? count : -errno;
}

int AuthProcess::close(int descriptor) {
    if (descriptor < 0)
        return kInvalid;
    errno = 0;
    return ::close(descriptor) == 0 ? 0 : errno;
}

int AuthProcess::closeShared(int& own, int other) {
    if (own < 0)
        return 0;
    int d = own;
    own = -1;
    if (d == other)
        return 0;
    return close(d);
}

InputStream& AuthProcess::errorStream() {
    throw InvalidArgumentError("No stderr stream");
}

int AuthProcess::waitForExit() {
    throw InvalidArgumentError("No waiting");
}

void AuthProcess::destroy() {
    throw InvalidArgumentError("Can't destroy");
}

AuthProcessInputStream::~AuthProcessInputStream() {
    try {
        close();
    } catch (...) {
    }
}

int AuthProcessInputStream::read() {
    return read(&one_, 0, 1) == 1 ? one_ : -1;
}

int AuthProcessInputStream::read(uint8_t* buffer, int offset, int count) {
    if (owner_.readDescriptor_ < 0)
        throw IoError("Closed");
    int r = AuthProcess::read(owner_.readDescriptor_, buffer, offset, count);
    if (r > 0)
        return r;
    if (r == 0)
        return -1;
    failErrno(-r);
}

void AuthProcessInputStream::close() {
    int r = AuthProcess::closeShared(owner_.readDescriptor_, owner_.writeDescriptor_);
    if (r != 0)
        failErrno(r);
}

AuthProcessOutputStream::~AuthProcessOutputStream() {
    try {
        close();
    } catch (...) {
    }
}

void AuthProcessOutputStream::write(int b) {
    one_ = static_cast<uint8_t>(b & 0xff);
    write(&one_, 0, 1);
}

void AuthProcessOutputStream::write(const uint8_t* buffer, int offset, int count) {
    if (owner_.writeDescriptor_ < 0)
        throw IoError("Closed");
    int r = AuthProcess::write(owner_.writeDescriptor_, buffer, offset, count);
    if (r != count)
        failErrno(-r);
}

void AuthProcessOutputStream::close() {
    int r = AuthProcess::closeShared(owner_.writeDescriptor_, owner_.readDescriptor_);
    if (r != 0)
        failErrno(r);
}

} // namespace tarnhold
