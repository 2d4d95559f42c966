#include "platform/Statfs.h"

#include <sys/statvfs.h>

namespace tarnhold {

namespace {
// Formed in 64 bits before the shift so no count and block size the call reports can overflow.
int64_t kibibytes(uint64_t blocks, uint64_t blockSize) {
    return static_cast<int64_t>((blocks * blockSize) >> 10);
}
} // namespace

std::optional<FSInfo> Statfs::statfs(const std::string& path) {
    struct statvfs st;
    if (::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    FSInfo info;
    info.setReadOnly((st.f_flag & ST_RDONLY) != 0);
    info.setAvailableCapacity(kibibytes(st.f_bavail, st.f_frsize));
    info.setTotalCapacity(kibibytes(st.f_blocks, st.f_frsize));
    return info;
}

} // namespace tarnhold
