#pragma once
// Process-wide values written once at start-up, before any other thread exists, and only read after.

#include <optional>
#include <string>
#include <sys/resource.h>

namespace tarnhold {

// The executable's absolute path.
const std::string& executablePath();
void setExecutablePath(const std::string& path);

// The data limit the process was started with, before the helper's memory cap lowered it: the
// limit its children start with. None when the start-up left the limit as it was.
const std::optional<struct rlimit>& originalDataLimit();
void setOriginalDataLimit(const struct rlimit& limit);

// The program's own table of settings (not the environment).
inline constexpr const char* INSTALLER_RESOURCE_PATH = "INSTALLER_RESOURCE_PATH";
std::optional<std::string> setting(const std::string& key);
void setSetting(const std::string& key, const std::string& value);

} // namespace tarnhold
