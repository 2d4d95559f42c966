// ditto -x -k [--sequesterRsrc] zip destination: unpacks a zip archive into a folder, the folder and
// its missing parents created when needed. Folders, files and symbolic links are written as the zip
// stores them, with their permission bits and times; existing files and links are replaced. Entries
// under "__MACOSX" are written as ordinary files: this platform has no resource forks to merge them
// into.
//
// The helper runs this as root in folders that the user can write, so every folder is opened from
// the destination's handle one name at a time without following links, and every entry is written
// through its parent's handle. An entry whose name is absolute, has a ".." component or would be
// written through a symbolic link (from the zip or, as root, already on disk) is refused. Run as the
// user, a link already in the destination is followed as the system follows it: the user's own
// helper can do nothing through it that the user could not. A file or link in the way is removed
// and written anew, never written into, so a second hard link to it keeps what it holds. A folder
// that is not empty is never removed to make room for a file or a link: it may hold the user's
// files. An entry that cannot be read whole and intact, or
// written whole, is removed again: nothing is left that is shorter or other than the zip holds.
// Exit status 0, or 1 after any failure (each reported on the error output with the entry's name),
// 2 for a wrong command line.
//
// The destination may be relative (the helper starts this in the destination's pinned parent with
// "./name"). Run as root, an absolute destination is walked from "/" without following links.

#include "engine/base/SafePath.h"
#include "engine/extract/ZipStoredName.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr size_t kReadBlock = 1 << 16;

using Archive = std::unique_ptr<archive, int (*)(archive*)>;
using Components = std::vector<std::string>;

using Fd = tarnhold::safepath::Fd;

// Why an entry (or the destination) could not be written.
struct Failure {
    std::string cause;
};

void usage() {
    std::fprintf(stderr, "usage: ditto -x -k [--sequesterRsrc] archive.zip destination\n");
}

void report(const std::string& name, const std::string& cause) {
    std::fprintf(stderr, "ditto: %s: %s\n", name.empty() ? "(unnamed entry)" : name.c_str(), cause.c_str());
}

std::string archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

std::string systemError(const std::string& what, int error = errno) {
    return what + ": " + std::strerror(error);
}

std::string joined(const Components& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

int openFolderAt(int at, const std::string& name, bool followLinks) {
    return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
}

bool isLinkAt(int at, const std::string& name) {
    struct stat st;
    return ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the folder parts[0..count) below the handle at, one name at a time, making missing folders
// when create is set. Without followLinks a link on the way is refused.
std::optional<Fd> openFolders(int at, const Components& parts, size_t count, bool create, bool followLinks,
                              Failure& failure) {
    Fd current(::fcntl(at, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) {
        failure.cause = systemError("cannot open folder");
        return std::nullopt;
    }
    for (size_t i = 0; i < count; ++i) {
        int fd = openFolderAt(current.get(), parts[i], followLinks);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
                failure.cause = systemError("cannot create folder " + joined(parts, i + 1));
                return std::nullopt;
            }
            fd = openFolderAt(current.get(), parts[i], followLinks);
        }
        if (fd < 0) {
            const int error = errno;
            if (!followLinks && isLinkAt(current.get(), parts[i]))
                failure.cause = "Cannot extract through symlink " + joined(parts, i + 1);
            else
                failure.cause = systemError("cannot open folder " + joined(parts, i + 1), error);
            return std::nullopt;
        }
        current = Fd(fd);
    }
    return current;
}

// The destination's handle. Relative names start at the working folder (the helper starts us in
// the pinned folder of the destination); a helper with rights the user lacks never follows a link
// below it, one running as the user follows them as the system does. An absolute destination is
// resolved as every change of the installer resolves its path, up to its deepest existing folder.
std::optional<Fd> openDestination(const std::string& destination, Failure& failure) {
    const bool absolute = !destination.empty() && destination[0] == '/';
    std::string rest = destination;
    Fd start;
    if (absolute) {
        auto existing = tarnhold::safepath::openExistingPart(destination);
        if (!existing) {
            failure.cause = existing.error;
            return std::nullopt;
        }
        start = std::move(existing.folder);
        rest = existing.name;
    } else {
        start = Fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!start.valid()) {
        failure.cause = systemError("cannot open folder");
        return std::nullopt;
    }
    const Components parts = tarnhold::safepath::components(rest);
    return openFolders(start.get(), parts, parts.size(), true, ::geteuid() != 0, failure);
}

// Removes whatever stands under the name (a file, a link, an empty folder) without following it.
// A file with other hard links loses only this name: what its other names hold stays as it is, and
// the entry is written as a new file.
bool removeExisting(int parent, const std::string& name, Failure& failure) {
    if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno == EISDIR && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0)
        return true;
    if (errno == ENOTEMPTY || errno == EEXIST) {
        failure.cause = "cannot replace the existing folder: it is not empty";
        return false;
    }
    failure.cause = systemError("cannot replace the existing entry");
    return false;
}

struct Times {
    timespec values[2]; // access, modification

    explicit Times(archive_entry* entry) {
        values[1] = archive_entry_mtime_is_set(entry)
                        ? timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}
                        : timespec{0, UTIME_OMIT};
        values[0] = archive_entry_atime_is_set(entry)
                        ? timespec{archive_entry_atime(entry), archive_entry_atime_nsec(entry)}
                        : values[1];
    }
};

bool allZeros(const void* block, size_t size) {
    auto bytes = static_cast<const unsigned char*>(block);
    return size > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0;
}

bool writeAll(int fd, const char* data, size_t size, int64_t offset, Failure& failure) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure.cause = systemError("write failed", n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Copies the entry's data into fd. Every warning of the reader (a bad CRC, data of the wrong size,
// a damaged stream) fails the copy. Blocks of zeros become holes, so the file's length is exactly
// what was received, never more.
bool copyData(archive* in, archive_entry* entry, int fd, Failure& failure) {
    int64_t received = 0;
    bool endsInHole = false;
    for (;;) {
        const void* block;
        size_t size;
        la_int64_t offset;
        int rc = archive_read_data_block(in, &block, &size, &offset);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK) {
            failure.cause = archiveError(in);
            return false;
        }
        if (offset < received) {
            failure.cause = "data blocks out of order";
            return false;
        }
        if (size > 0 || offset > received)
            endsInHole = offset > received || allZeros(block, size);
        if (size > 0 && !allZeros(block, size) &&
            !writeAll(fd, static_cast<const char*>(block), size, offset, failure))
            return false;
        received = offset + static_cast<int64_t>(size);
    }
    if (archive_entry_size_is_set(entry) && received != archive_entry_size(entry)) {
        failure.cause = "the data is " + std::to_string(received) + " bytes, the entry holds " +
                        std::to_string(archive_entry_size(entry));
        return false;
    }
    if (endsInHole && ::ftruncate(fd, received) != 0) {
        failure.cause = systemError("write failed");
        return false;
    }
    return true;
}

// A folder's mode and times, set once everything inside it has been written.
struct FolderFix {
    Components parts;
    mode_t mode;
    Times times;
};

class Extractor {
public:
    Extractor(archive* in, int destination) : in_(in), destination_(destination) {}

    bool extract(archive_entry* entry, const std::string& name) {
        Failure failure;
        if (!extractEntry(entry, name, failure)) {
            report(name, failure.cause);
            return false;
        }
        return true;
    }

    // Deepest first, so that a folder's own time is not changed by fixing one inside it.
    bool fixFolders() {
        std::stable_sort(folders_.begin(), folders_.end(), [](const FolderFix& a, const FolderFix& b) {
            return a.parts.size() > b.parts.size();
        });
        bool ok = true;
        for (const auto& folder : folders_) {
            Failure failure;
            std::optional<Fd> fd;
            if (throughMadeLink(folder.parts, folder.parts.size() + 1))
                failure.cause = "a link of the zip took its place";
            else
                fd = openFolders(destination_, folder.parts, folder.parts.size(), false,
                                 !tarnhold::safepath::guardsLinks(), failure);
            if (fd &&
                (::fchmod(fd->get(), folder.mode) != 0 || ::futimens(fd->get(), folder.times.values) != 0))
                failure.cause = systemError("cannot set mode and times");
            if (!fd || !failure.cause.empty()) {
                report(joined(folder.parts, folder.parts.size()), failure.cause);
                ok = false;
            }
        }
        return ok;
    }

private:
    // Whether one of the first count - 1 components of parts is a link that this zip made (count up
    // to parts.size() + 1 takes the whole path in).
    bool throughMadeLink(const Components& parts, size_t count) const {
        for (size_t i = 1; i < count && i <= parts.size(); ++i) {
            if (madeLinks_.count(joined(parts, i)))
                return true;
        }
        return false;
    }

    bool extractEntry(archive_entry* entry, const std::string& name, Failure& failure) {
        auto parts = tarnhold::safepath::componentsBelow(name);
        if (!parts) {
            failure.cause = "Refusing a name that leaves the destination";
            return false;
        }
        // The zip's own links are never followed, whoever runs this: they could lead anywhere.
        if (throughMadeLink(*parts, parts->size())) {
            failure.cause = "Cannot extract through symlink";
            return false;
        }
        auto parent = openFolders(destination_, *parts, parts->size() - 1, true,
                                  !tarnhold::safepath::guardsLinks(), failure);
        if (!parent)
            return false;
        const std::string path = joined(*parts, parts->size());
        const std::string& leaf = parts->back();
        const mode_t mode = archive_entry_perm(entry) & 0777;
        const Times times(entry);
        if (archive_entry_hardlink(entry)) {
            failure.cause = "hard links are not unpacked";
            return false;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR: {
            // As the user, a link on disk to a folder is that folder; one the zip made is replaced.
            int fd = openFolderAt(parent->get(), leaf,
                                  !tarnhold::safepath::guardsLinks() && !madeLinks_.count(path));
            if (fd < 0) {
                if (!removeExisting(parent->get(), leaf, failure))
                    return false;
                // Owner-only until the fix at the end, so that nobody else works inside it meanwhile.
                if (::mkdirat(parent->get(), leaf.c_str(), 0700) != 0) {
                    failure.cause = systemError("cannot create folder");
                    return false;
                }
            } else {
                ::close(fd);
            }
            madeLinks_.erase(path);
            folders_.push_back({*parts, mode, times});
            return true;
        }
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            if (!target) {
                failure.cause = "link without a target";
                return false;
            }
            if (!removeExisting(parent->get(), leaf, failure))
                return false;
            if (::symlinkat(target, parent->get(), leaf.c_str()) != 0) {
                failure.cause = systemError("cannot create link");
                return false;
            }
            madeLinks_.insert(path);
            if (::utimensat(parent->get(), leaf.c_str(), times.values, AT_SYMLINK_NOFOLLOW) != 0) {
                failure.cause = systemError("cannot set times");
                return false;
            }
            return true;
        }
        case AE_IFREG: {
            const bool written = writeFile(entry, parent->get(), leaf, mode, times, failure);
            if (!isLinkAt(parent->get(), leaf))
                madeLinks_.erase(path);
            return written;
        }
        default:
            failure.cause = "entry type not unpacked";
            return false;
        }
    }

    // A new file in place of whatever stood there (never written through a link or a second hard
    // link); removed again when anything fails.
    bool writeFile(archive_entry* entry, int parent, const std::string& leaf, mode_t mode, const Times& times,
                   Failure& failure) {
        if (!removeExisting(parent, leaf, failure))
            return false;
        Fd fd(::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            failure.cause = systemError("cannot create file");
            return false;
        }
        bool ok = copyData(in_, entry, fd.get(), failure);
        if (ok && (::fchmod(fd.get(), mode) != 0 || ::futimens(fd.get(), times.values) != 0)) {
            failure.cause = systemError("cannot set mode and times");
            ok = false;
        }
        if (fd.close() != 0 && ok) {
            failure.cause = systemError("write failed");
            ok = false;
        }
        if (!ok)
            ::unlinkat(parent, leaf.c_str(), 0);
        return ok;
    }

    archive* in_;
    int destination_;
    std::vector<FolderFix> folders_;
    std::set<std::string> madeLinks_; // paths below the destination where this zip made a link
};

} // namespace

int main(int argc, char** argv) {
    // No core file and no tracing by others: run as root, its memory holds what root may read.
    ::prctl(PR_SET_DUMPABLE, 0);
    bool extract = false, pkzip = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "-x") == 0)
            extract = true;
        else if (std::strcmp(argv[i], "-k") == 0)
            pkzip = true;
        else if (std::strcmp(argv[i], "--sequesterRsrc") != 0) {
            usage();
            return 2;
        }
    }
    if (!extract || !pkzip || argc - i != 2) {
        usage();
        return 2;
    }
    const char* zipPath = argv[i];
    const std::string destination = argv[i + 1];

    // Names flagged as UTF-8 in the zip are converted to the current locale; in a UTF-8 locale that
    // leaves them byte for byte as stored, whatever locale the helper was started with.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "");

    Archive in(archive_read_new(), archive_read_free);
    // The seekable reader works from the central directory; the streaming one takes the zips it
    // refuses, such as one without entries.
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), zipPath, kReadBlock) != ARCHIVE_OK) {
        report(zipPath, archiveError(in.get()));
        return 1;
    }

    Failure failure;
    auto destinationFd = openDestination(destination, failure);
    if (!destinationFd) {
        report(destination, failure.cause);
        return 1;
    }

    // The same zip once more, for names that the reader cannot give.
    Fd raw(::open(zipPath, O_RDONLY | O_CLOEXEC));
    Extractor extractor(in.get(), destinationFd->get());
    int status = 0;
    for (;;) {
        archive_entry* entry;
        int rc = archive_read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        const char* stored = rc >= ARCHIVE_WARN ? archive_entry_pathname(entry) : nullptr;
        std::string name = stored ? stored : "";
        // A name flagged as UTF-8 that is not valid UTF-8 comes without one; names here are bytes,
        // so it is written as stored.
        if (rc == ARCHIVE_WARN && !stored && raw.valid()) {
            if (auto bytes = tarnhold::zipStoredNameBefore(raw.get(), archive_filter_bytes(in.get(), 0));
                bytes && !bytes->empty()) {
                name = *bytes;
                rc = ARCHIVE_OK;
            }
        }
        // Any other warning here (a damaged header) leaves the entry unwritten.
        if (rc != ARCHIVE_OK) {
            report(name, archiveError(in.get()));
            status = 1;
            if (rc == ARCHIVE_FATAL)
                break;
            continue;
        }
        if (!extractor.extract(entry, name))
            status = 1;
    }
    if (!extractor.fixFolders())
        status = 1;
    return status;
}
