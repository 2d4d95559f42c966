// ditto -x -k [--sequesterRsrc] zip destination: unpacks a zip archive into a folder, the folder and
// its missing parents created when needed. Folders, files and symbolic links are written as the zip
// stores them, with their permission bits and times; existing files are replaced. Entries under
// "__MACOSX" are written as ordinary files: this platform has no resource forks to merge them into.
//
// The helper runs this as root in folders that the user can write, so an entry whose name is
// absolute, has a ".." component or would be written through a symbolic link (from the zip or already
// on disk) is refused. Exit status 0, or 1 after any failure (each reported on the error output),
// 2 for a wrong command line.

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kReadBlock = 1 << 16;

using Archive = std::unique_ptr<archive, int (*)(archive*)>;

void usage() {
    std::fprintf(stderr, "usage: ditto -x -k [--sequesterRsrc] archive.zip destination\n");
}

const char* errorText(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

void report(const char* name, archive* a) {
    std::fprintf(stderr, "ditto: %s: %s\n", name && *name ? name : "(unnamed entry)", errorText(a));
}

// Copies one entry's data block by block, holes kept as the reader reports them.
bool copyData(archive* in, archive* out, const char* name) {
    for (;;) {
        const void* block;
        size_t size;
        la_int64_t offset;
        int rc = archive_read_data_block(in, &block, &size, &offset);
        if (rc == ARCHIVE_EOF)
            return true;
        if (rc < ARCHIVE_WARN) {
            report(name, in);
            return false;
        }
        if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN) {
            report(name, out);
            return false;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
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
        report(zipPath, in.get());
        return 1;
    }

    std::error_code ec;
    std::filesystem::create_directories(destination, ec);
    if (ec || ::chdir(destination.c_str()) != 0) {
        std::fprintf(stderr, "ditto: %s: %s\n", destination.c_str(),
                     ec ? ec.message().c_str() : std::strerror(errno));
        return 1;
    }

    Archive out(archive_write_disk_new(), archive_write_free);
    archive_write_disk_set_options(
        out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                       ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);

    int status = 0;
    for (;;) {
        archive_entry* entry;
        int rc = archive_read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        const char* name = rc >= ARCHIVE_WARN ? archive_entry_pathname(entry) : nullptr;
        if (rc < ARCHIVE_WARN) {
            report(name, in.get());
            status = 1;
            if (rc == ARCHIVE_FATAL)
                break;
            continue;
        }
        if (rc == ARCHIVE_WARN)
            report(name, in.get());
        rc = archive_write_header(out.get(), entry);
        if (rc < ARCHIVE_WARN) {
            report(name, out.get());
            status = 1;
            if (rc == ARCHIVE_FATAL)
                break;
            continue;
        }
        if (archive_entry_size(entry) > 0 && !copyData(in.get(), out.get(), name))
            status = 1;
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN) {
            report(name, out.get());
            status = 1;
        }
    }
    // Closing sets the folders' modes and times, held back until their contents were written.
    if (archive_write_close(out.get()) < ARCHIVE_WARN) {
        report(destination.c_str(), out.get());
        status = 1;
    }
    return status;
}
