#pragma once
// Starting a tool whose standard input and standard output are one channel descriptor, as the
// privileged start of the authorization layer does it (in the installer and in our trampoline).

#include <sys/types.h>

namespace compat {

// Starts path with argv and envp; channel becomes its standard input and output, the error output
// is inherited, every other descriptor is closed, signals are at their defaults and the working
// folder is "/". Detached: the tool is a grandchild that nobody waits for and the result is 0;
// otherwise the result is the child's pid. A failed start, exec included, gives -errno.
// Safe to call from a process with threads.
pid_t startWithChannel(const char* path, char* const argv[], char* const envp[], int channel, bool detached);

// The clean environment that privileged tools start with.
char* const* toolEnvironment();

} // namespace compat
