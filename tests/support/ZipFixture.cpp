/*
 * Writes zip archives with libarchive from a list of entries. zipFile(), zipFolder() and zipLink()
 * fill in a ZipEntry, and writeZip() turns each into a header, followed by the data if it is a
 * file that has some. A libarchive failure it checks for is thrown as an exception naming the
 * archive and the step or entry.
 */
#include "ZipFixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace support {

ZipEntry zipFile(const std::string& name, const std::string& content, mode_t mode) {
    return {name, content, ZipEntry::Kind::File, mode};
}

ZipEntry zipFolder(const std::string& name, mode_t mode) {
    return {name, "", ZipEntry::Kind::Folder, mode};
}

ZipEntry zipLink(const std::string& name, const std::string& target) {
    // The target travels in content, which writeZip() stores as the link's target and not as data.
    return {name, target, ZipEntry::Kind::Link, 0777};
}

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    std::unique_ptr<archive, decltype(&archive_write_free)> zip(archive_write_new(), archive_write_free);
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        archive_entry_free);
    auto check = [&](int rc, const std::string& what) {
        // libarchive's codes fall as they get worse, so OK and WARN pass while FAILED and FATAL
        // throw.
        if (rc < ARCHIVE_WARN)
            throw std::runtime_error(
                "writeZip " + path + ": " + what + ": " +
                (archive_error_string(zip.get()) ? archive_error_string(zip.get()) : ""));
    };
    check(archive_write_set_format_zip(zip.get()), "format");
    check(archive_write_open_filename(zip.get(), path.c_str()), "open");
    for (const auto& e : entries) {
        // One entry object serves the whole list; clearing it keeps a link's target or a file's
        // size from carrying over.
        archive_entry_clear(entry.get());
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_perm(entry.get(), e.mode);
        archive_entry_set_mtime(entry.get(), e.mtime, 0);
        switch (e.kind) {
        case ZipEntry::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size has to be set before the header is written, because libarchive takes no
            // more data than it states.
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
            break;
        case ZipEntry::Kind::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ZipEntry::Kind::Link:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.content.c_str());
            break;
        }
        check(archive_write_header(zip.get(), entry.get()), e.name);
        // A short write counts as a failure too, so it is passed to check() as fatal.
        if (e.kind == ZipEntry::Kind::File && !e.content.empty() &&
            archive_write_data(zip.get(), e.content.data(), e.content.size()) !=
                static_cast<la_ssize_t>(e.content.size()))
            check(ARCHIVE_FATAL, e.name);
    }
    // Closing writes the central directory. Doing it here lets a failure throw, whereas the
    // deleter's result is dropped.
    check(archive_write_close(zip.get()), "close");
}

} // namespace support
