/*
 * Reads the uncompressed size from an archive's header without decoding anything, stepping over
 * the five property bytes that precede it.
 */
#include "engine/extract/LzmaArchiveFile.h"

#include "engine/base/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace tarnhold {

int64_t LzmaArchiveFile::readSize(InputStream& in) {
    uint64_t size = 0;
    for (int i = 0; i < 8; ++i) {
        int b = in.read();
        if (b < 0)
            throw IoError("Can't read stream size");
        // Widened before the shift, since the last byte moves up 56 bits; bytes 0, 2 and six zeros
        // give 512.
        size |= static_cast<uint64_t>(b) << (8 * i);
    }
    return static_cast<int64_t>(size);
}

int64_t LzmaArchiveFile::uncompressedSize() const {
    int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError(file_ + " (" + std::strerror(errno) + ")");
    FdInputStream in(fd); // closes the file whatever happens
    uint8_t properties[5];
    if (!readFully(in, properties, 5))
        throw IoError("Can't read stream size");
    return readSize(in);
}

} // namespace tarnhold
