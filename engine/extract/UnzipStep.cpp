#include "engine/extract/UnzipStep.h"
#include "engine/extract/ZipStoredName.h"

#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/base/SafePath.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/FileSizeMonitor.h"
#include "engine/steps/PathWalk.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnhold {

namespace {

constexpr size_t kReadBlock = 1 << 16;

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The seekable reader refuses a zip without entries; the streaming one reads it as just its end record.
bool isEmptyZip(const std::string& path) {
    Archive zip(archive_read_new(), archive_read_free);
    archive_read_support_format_zip_streamable(zip.get());
    archive_entry* entry;
    return archive_read_open_filename(zip.get(), path.c_str(), kReadBlock) == ARCHIVE_OK &&
           archive_read_next_header(zip.get(), &entry) == ARCHIVE_EOF;
}

// libarchive converts names flagged as UTF-8 to the calling thread's locale; under a UTF-8 locale
// they come out byte for byte as stored, as the unpacking tool (which runs under one) writes them.
class Utf8Locale {
public:
    Utf8Locale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {
        if (locale_)
            previous_ = ::uselocale(locale_);
    }
    ~Utf8Locale() {
        if (locale_) {
            ::uselocale(previous_);
            ::freelocale(locale_);
        }
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

// Follows the unpacking tool's secure extraction through the listing, so that the records of what
// the tool refuses to write are marked: verify fails on them, and no owner or mode change made from
// them later, as root, reaches the path. Refused are an absolute name, a ".." component, and a path
// through a symbolic link that an earlier entry made or, as root, that is already on disk (the
// user's own helper follows those, as the tool run as the user does).
class EntryGuard {
public:
    explicit EntryGuard(const std::string& destination) : destination_(destination) {}

    // True when the tool writes the entry; remembers what it makes there.
    bool admit(const std::string& name, bool isLink) {
        auto components = safepath::componentsBelow(name);
        if (!components)
            return false;
        std::vector<std::string> prefixes; // the entry's path and those of its folders, shortest first
        std::string path;
        for (const auto& component : *components) {
            path += (path.empty() ? "" : "/") + component;
            prefixes.push_back(path);
        }
        for (size_t i = 0; i + 1 < prefixes.size(); ++i) {
            auto made = made_.find(prefixes[i]);
            if (made != made_.end()
                    ? made->second
                    : safepath::guardsLinks() && paths::isLink(destination_ + "/" + prefixes[i]))
                return false;
        }
        for (size_t i = 0; i + 1 < prefixes.size(); ++i)
            made_.emplace(prefixes[i], false);
        made_[prefixes.back()] = isLink; // a link at the last component is replaced, never followed
        return true;
    }

private:
    std::string destination_;
    std::map<std::string, bool> made_; // path below the destination -> is a symbolic link
};

} // namespace

UnzipStep::UnzipStep(std::string zipPath, std::string destination)
    : zipPath_(std::move(zipPath)), destination_(std::move(destination)) {
    list();
}

void UnzipStep::list() {
    Utf8Locale utf8;
    Archive zip(archive_read_new(), archive_read_free);
    archive_read_support_format_zip_seekable(zip.get());
    auto error = [&] {
        const char* text = archive_error_string(zip.get());
        return IoError(zipPath_ + ": " + (text ? text : "cannot read the zip"));
    };
    EntryGuard guard(destination_);
    int index = 1;
    safepath::Fd raw(::open(zipPath_.c_str(), O_RDONLY | O_CLOEXEC));
    try {
        if (archive_read_open_filename(zip.get(), zipPath_.c_str(), kReadBlock) != ARCHIVE_OK) {
            if (isEmptyZip(zipPath_))
                return;
            throw error();
        }
        for (;;) {
            archive_entry* entry;
            int rc = archive_read_next_header(zip.get(), &entry);
            if (rc == ARCHIVE_EOF)
                break;
            if (rc < ARCHIVE_WARN)
                throw error();
            std::optional<std::string> stored;
            if (const char* converted = archive_entry_pathname(entry))
                stored = converted;
            else if (raw.valid()) // flagged as UTF-8 but not valid UTF-8: the bytes as stored
                stored = zipStoredNameBefore(raw.get(), archive_filter_bytes(zip.get(), 0));
            // A link's data is its target; the reader hands the target over and reports no data.
            const char* target = archive_entry_symlink(entry);
            int64_t size = target ? int64_t(std::strlen(target)) : archive_entry_size(entry);
            totalSize_ += size;
            // A name that cannot be read at all: the tool refuses it too, and its record stands for
            // it, so that verify fails on it.
            if (!stored || stored->empty()) {
                ZipEntryRecord& record = entries_.emplace_back(
                    destination_ + "/(entry " + std::to_string(index) + " of the zip)", size, true);
                record.refusedBecause = "refused, its stored name cannot be read";
                ++index;
                continue;
            }
            ++index;
            std::string name = *stored;
            if (paths::startsWith(name, "__MACOSX"))
                continue;
            const auto type = archive_entry_filetype(entry);
            const bool refused = !guard.admit(name, type == AE_IFLNK);
            ZipEntryRecord& record = entries_.emplace_back(destination_ + "/" + name, size, refused);
            record.type = type == AE_IFREG   ? ZipEntryRecord::Type::File
                          : type == AE_IFDIR ? ZipEntryRecord::Type::Folder
                          : type == AE_IFLNK ? ZipEntryRecord::Type::Link
                                             : ZipEntryRecord::Type::Other;
            if (target)
                record.linkTarget = target;
        }
    } catch (const std::exception& e) {
        printTrace(e);
    }
}

std::unique_ptr<ProgressMonitor> UnzipStep::createMonitor(ProgressCallback& callback) {
    // The monitor counts in 32 bits; a larger file is watched as if it were that large.
    std::map<std::string, int32_t> sizes;
    for (const auto& record : entries_) {
        if (!record.refused)
            sizes[record.file()] = static_cast<int32_t>(std::min<int64_t>(record.size, INT32_MAX));
    }
    return std::make_unique<FileSizeMonitor>(std::move(sizes), callback);
}

void UnzipStep::execute(CommandRunner& runner) {
    message("Writing files");
    guarded([&] {
        if (runner.unzip(zipPath_, destination_))
            return;
        const std::string& said = runner.lastErrorOutput();
        unpackFailure_ = "Unpacking " + zipPath_ + " into " + destination_ + " failed" +
                         (said.empty() ? std::string() : ": " + said);
        debug(*unpackFailure_);
    });
}

bool UnzipStep::needsEscalation() {
    if (paths::exists(destination_) && !paths::isWritable(destination_))
        return true;
    for (const auto& record : entries_) {
        if (record.refused)
            continue;
        if (!paths::isWritable(nearestExistingAncestor(record.file()))) {
            debug(record.file() + " not writeable, must escalate.");
            return true;
        }
    }
    return false;
}

std::optional<std::string> UnzipStep::mismatch(const ZipEntryRecord& record) {
    const std::string f = paths::absolute(record.file());
    // Looked at through the walk that the changes took: as root never through a link that another
    // user could have made, nor through the payload's own links once its folders are open to all.
    const auto st = safepath::statPath(f, false);
    if (!st)
        return "not found";
    // A link that points at nothing is missing, as the system sees it; as root what a link points
    // to is not looked at.
    if (S_ISLNK(st->st_mode) && !safepath::guardsLinks() && !safepath::statPath(f, true))
        return "not found";
    switch (record.type) {
    case ZipEntryRecord::Type::File:
        if (!S_ISREG(st->st_mode))
            return "not a regular file";
        if (st->st_size != record.size)
            return "incorrect size";
        return std::nullopt;
    case ZipEntryRecord::Type::Folder:
        // The user's own link to a folder is that folder for a helper that follows links.
        if (!S_ISDIR(st->st_mode) && (safepath::guardsLinks() || !paths::isFolder(f)))
            return "not a folder";
        return std::nullopt;
    case ZipEntryRecord::Type::Link:
        if (!S_ISLNK(st->st_mode))
            return "not a symbolic link";
        if (safepath::readLink(f) != record.linkTarget)
            return "the link has another target";
        return std::nullopt;
    case ZipEntryRecord::Type::Other:
        break;
    }
    return "not a file, folder or link";
}

bool UnzipStep::verify() {
    if (entries_.empty() || refusal())
        return false;
    for (const auto& record : entries_) {
        const std::string f = record.file();
        // Whatever stands there was not written from this zip.
        if (record.refused) {
            debug("Verify failed on " + f + ": " +
                  (record.refusedBecause.empty()
                       ? "refused, the name leaves the destination or passes through a symbolic link"
                       : record.refusedBecause));
            return false;
        }
        if (auto why = mismatch(record)) {
            debug("Verify failed on " + f + ": " + *why);
            return false;
        }
    }
    // Everything listed is in place, but the tool said something went wrong.
    if (unpackFailure_) {
        debug(*unpackFailure_);
        return false;
    }
    return true;
}

} // namespace tarnhold
