#pragma once
// Paths as the engine uses them: absolute texts joined with "/", never normalised, and the simple
// tests on them that the steps share (links followed unless a name says otherwise).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnhold::paths {

// A relative path resolved against the current folder; an absolute one as it stands.
std::string absolute(const std::string& path);
// The text up to, not including, the last "/" ("" when there is none; "/" stays "/").
std::string parent(const std::string& path);
// The text after the last "/".
std::string lastComponent(const std::string& path);
// Without trailing "/" (but "/" itself stays).
std::string withoutTrailingSlash(const std::string& path);
bool endsWith(const std::string& text, const std::string& suffix);
bool startsWith(const std::string& text, const std::string& prefix);

bool exists(const std::string& path);     // links followed: a dangling link does not exist
bool isFolder(const std::string& path);   // exists and is a directory, links followed
bool isLink(const std::string& path);     // the path itself is a symbolic link
bool isWritable(const std::string& path); // access check for writing by the real user
bool isReadable(const std::string& path);
int64_t length(const std::string& path); // size in bytes, 0 when missing
// Names in a folder without "." and "..", in the order the system lists them; none when unreadable.
std::optional<std::vector<std::string>> entries(const std::string& folder);

// A tool path from the platform table: "@executable_path/name" lies next to the Installer executable.
std::string resolveToolPath(const std::string& tool);

} // namespace tarnhold::paths
