#pragma once
// The one file that the helper removes when SIGTERM, SIGINT or SIGHUP ends it: the temporary zip
// of the extraction under way, which is as large as the payload. SIGKILL cannot be caught; its
// leftover stays in the temporary folder.

#include <string>

namespace tarnhold::removeonsignal {

// The path that the handlers remove from now on (at most one at a time); a longer one than the
// handlers can hold is not taken.
void arm(const std::string& path);
// Nothing to remove any more.
void disarm();
// Handlers for the three signals: remove the armed file, then end the process as the signal would
// have. The handlers make system calls only.
void installHandlers();

} // namespace tarnhold::removeonsignal
