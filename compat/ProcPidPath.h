#pragma once
// proc_pidpath of the original platform: the executable path of a process into a caller's buffer.
#include <cstdint>
#include <sys/types.h>

namespace compat {

// Writes the absolute path of process pid's executable into buffer (not NUL-terminated) and
// returns its length in bytes, or -1 on failure. A path longer than the buffer fails.
int proc_pidpath(pid_t pid, char* buffer, uint32_t bufferSize);

} // namespace compat
