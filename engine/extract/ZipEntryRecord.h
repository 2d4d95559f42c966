#pragma once
// One line of a zip's listing: where the entry lands and how large it must be there.

#include <cstdint>
#include <string>

namespace tarnhold {

struct ZipEntryRecord {
    ZipEntryRecord(std::string path, int32_t size) : path(std::move(path)), size(size) {}

    // The destination, "/" and the name as stored (a folder keeps its trailing "/").
    std::string path;
    // The uncompressed size from the central directory; negative from 2 GiB on, and then never verifies.
    int32_t size;

    // path as a file path, without the trailing "/".
    std::string file() const;
};

} // namespace tarnhold
