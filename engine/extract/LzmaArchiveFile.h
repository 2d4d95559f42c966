#pragma once
// One payload archive: a zip wrapped in the LZMA-alone container (5 property bytes, an 8-byte
// little-endian uncompressed size, the compressed stream).

#include "engine/base/Streams.h"

#include <cstdint>
#include <string>

namespace tarnhold {

class LzmaArchiveFile {
public:
    // Keeps the path; reads nothing.
    explicit LzmaArchiveFile(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }
    // The stored uncompressed size (-1 when unknown); IoError when it cannot be read.
    int64_t uncompressedSize() const;
    // The 8 size bytes, one at a time, little-endian; "Can't read stream size" when the stream ends first.
    static int64_t readSize(InputStream& in);

private:
    std::string file_;
};

} // namespace tarnhold
