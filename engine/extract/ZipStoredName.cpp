#include "engine/extract/ZipStoredName.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tarnhold {

namespace {

constexpr int64_t kLocalHeaderSize = 30;
constexpr int64_t kMaxNameAndExtra = 2 * 65535;

unsigned readU16(const unsigned char* at) {
    return at[0] | (unsigned(at[1]) << 8);
}

} // namespace

// The header lies at most 30 + 2 * 65535 bytes before the data: the one whose own name and extra
// field lengths end exactly at dataStart, nearest to it, is the entry's.
std::optional<std::string> zipStoredNameBefore(int fd, int64_t dataStart) {
    if (dataStart < kLocalHeaderSize)
        return std::nullopt;
    const int64_t from = std::max<int64_t>(0, dataStart - kLocalHeaderSize - kMaxNameAndExtra);
    std::vector<unsigned char> window(static_cast<size_t>(dataStart - from));
    size_t got = 0;
    while (got < window.size()) {
        ssize_t n = ::pread(fd, window.data() + got, window.size() - got, from + static_cast<int64_t>(got));
        if (n <= 0)
            return std::nullopt;
        got += static_cast<size_t>(n);
    }
    for (int64_t at = static_cast<int64_t>(window.size()) - kLocalHeaderSize; at >= 0; --at) {
        const unsigned char* header = window.data() + at;
        if (std::memcmp(header, "PK\x03\x04", 4) != 0)
            continue;
        const unsigned nameLength = readU16(header + 26), extraLength = readU16(header + 28);
        if (at + kLocalHeaderSize + nameLength + extraLength == static_cast<int64_t>(window.size()))
            return std::string(reinterpret_cast<const char*>(header + kLocalHeaderSize), nameLength);
    }
    return std::nullopt;
}

} // namespace tarnhold
