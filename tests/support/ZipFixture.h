#pragma once
// Small zip archives built by the tests themselves with libarchive's writer.

#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

struct ZipEntry {
    enum class Kind { File, Folder, Link };
    std::string name;    // as stored; a folder's name ends with "/"
    std::string content; // a file's data, or a link's target
    Kind kind = Kind::File;
    mode_t mode = 0644; // permission bits
    time_t mtime = 1'000'000'000;
};

ZipEntry zipFile(const std::string& name, const std::string& content, mode_t mode = 0644);
ZipEntry zipFolder(const std::string& name, mode_t mode = 0755);
ZipEntry zipLink(const std::string& name, const std::string& target);

// Writes the entries in order, names stored exactly as given (no clean-up of "..", "/" or the like).
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

} // namespace support
