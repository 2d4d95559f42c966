#include "compat/ProcPidPath.h"

#include <string>
#include <unistd.h>

namespace compat {

int proc_pidpath(pid_t pid, char* buffer, uint32_t bufferSize) {
    if (!buffer || bufferSize == 0)
        return -1;
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), buffer, bufferSize);
    if (n <= 0 || static_cast<uint32_t>(n) >= bufferSize)
        return -1; // readlink cuts silently; a path that fills the buffer may have been cut
    return static_cast<int>(n);
}

} // namespace compat
