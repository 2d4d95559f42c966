#include "platform/Readlink.h"

#include <unistd.h>

namespace tarnhold {

std::optional<std::string> Readlink::readlink(const std::string& path) {
    char buffer[1025];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace tarnhold
