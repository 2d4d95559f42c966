#pragma once
// One line of a zip's listing: where the entry lands and how large it must be there.

#include <cstdint>
#include <string>

namespace tarnhold {

struct ZipEntryRecord {
    enum class Type { File, Folder, Link, Other };

    ZipEntryRecord(std::string path, int64_t size, bool refused = false)
        : path(std::move(path)), size(size), refused(refused) {}

    // The destination, "/" and the name as stored (a folder keeps its trailing "/").
    std::string path;
    // The uncompressed size from the central directory (zip64 sizes included).
    int64_t size;
    // The unpacking tool does not write this entry: its name leaves the destination or passes
    // through a symbolic link, or cannot be written as stored. It never verifies, and nothing may
    // act on its path.
    bool refused;
    // Why, where it is not the name's way out of the destination.
    std::string refusedBecause;
    // What the zip stores there; verify checks it.
    Type type = Type::File;
    std::string linkTarget; // for a link

    // path as a file path, without the trailing "/".
    std::string file() const;
};

} // namespace tarnhold
