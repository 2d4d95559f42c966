#pragma once
// The target of a symbolic link, exactly as the link stores it.

#include <optional>
#include <string>

namespace tarnhold {

class Readlink {
public:
    // The stored target (neither resolved nor looked up; cut to its first 1025 bytes), or none when
    // path is missing, not a symbolic link or cannot be read. Never raises or prints.
    static std::optional<std::string> readlink(const std::string& path);
};

} // namespace tarnhold
