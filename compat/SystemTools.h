#pragma once
// The paths and tools that differ between platforms, in one table. This is the Linux table; the
// code that runs the tools takes every path from here and never tests the platform itself.
// A path that begins with "@executable_path/" names a program of ours that lies next to the
// Installer executable (resolveToolPath in engine/base/Paths.h).

#include "compat/SystemPaths.h"

namespace compat::tools {

inline constexpr const char* kMkdir = "/bin/mkdir";
inline constexpr const char* kRm = "/bin/rm";
// Stands in for "/usr/sbin/chown": ours, static, takes the same arguments as the system's chown and
// hands it whatever it does not settle from /etc/passwd and /etc/group itself. Run once per unpacked
// entry, and built static against musl, it costs little more than one exec.
inline constexpr const char* kChown = "@executable_path/chown";
inline constexpr const char* kSystemChown = TARNHOLD_SYSTEM_CHOWN;
// GNU chmod follows a link named on its command line; ours changes the link itself (it has no mode
// of its own on Linux, so a link is left alone) and accepts the same "-h" as the original tool.
inline constexpr const char* kChmod = "@executable_path/chmod";
// Stands in for "/usr/bin/ditto" "-x" "-k" "--sequesterRsrc": our libarchive unpacker.
inline constexpr const char* kDitto = "@executable_path/ditto";
inline constexpr const char* kWhoami = "/usr/bin/whoami";
// Stands in for "/usr/bin/afplay": PulseAudio's player (pulseaudio-utils), which reads AIFF files.
// Where it is not installed the start fails, and the success page only prints that.
inline constexpr const char* kAfplay = "/usr/bin/paplay";
inline constexpr const char* kVolumes = "/Volumes";
inline constexpr const char* kApplications = "/Applications";
inline constexpr const char* kTmp = "/tmp";
// The system's authentication for a process that does not run as root (polkit).
inline constexpr const char* kPkexec = "/usr/bin/pkexec";
inline constexpr const char* kOpenFileFolder = TARNHOLD_OPEN_FILE_FOLDER;

} // namespace compat::tools
