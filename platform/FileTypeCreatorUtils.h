#pragma once
// Classic file type and creator codes of regular files (the first 8 bytes of their Finder information).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarnhold {

// Element 0 the file type, element 1 the creator; each a four-character code with its first
// character in the most significant byte (a first byte of 0x80 or more is negative).
using CodePair = std::array<int32_t, 2>;

class FileTypeCreatorUtils {
public:
    // The codes of the regular file that path names (links followed); none for anything else or on failure.
    static std::optional<CodePair> getFileTypeAndCreator(const std::string& path);
    // Writes the codes onto the regular file that path names (links followed), keeping the rest of
    // its Finder information; anything else, and any failure, is passed over silently.
    static void setFileTypeAndCreator(const std::string& path, const CodePair& codes);
};

} // namespace tarnhold
