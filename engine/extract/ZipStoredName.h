#pragma once
// The name of a zip entry exactly as its local header stores it. libarchive gives no name for an
// entry flagged as UTF-8 whose name is not valid UTF-8; names on this system are bytes, so the
// listing and the unpacking tool both take the stored bytes from here instead. No dependencies
// beyond the C library, so that the unpacking tool can build it in.

#include <cstdint>
#include <optional>
#include <string>

namespace tarnhold {

// The name in the local header whose entry's data begins at dataStart (where libarchive stands just
// after it has read that header) in the zip open as fd; none when no local header ends there.
std::optional<std::string> zipStoredNameBefore(int fd, int64_t dataStart);

} // namespace tarnhold
