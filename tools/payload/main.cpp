// payload [--unknown-size] [--preset N] [--store] <folder> <output.zip.7z>
//
// Zips the folder's contents (names relative to the folder, folders with a trailing "/", symbolic
// links stored as links, files with their permission bits) and wraps the zip in the LZMA-alone
// container: properties byte, little-endian dictionary size, little-endian uncompressed size (all
// ones with --unknown-size, then the stream carries an end marker), the LZMA1 stream. --store keeps
// the zip's entries uncompressed (deflate is the default).
// The zip is streamed straight into the encoder; the size field is filled in at the end.
// Exit status 0, or 1 with a message on the error output.

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

void writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Failure(errnoText("write"));
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// The LZMA-alone writer: the zip writer's output goes through here.
class AloneWriter {
public:
    AloneWriter(int fd, uint32_t preset, bool unknownSize) : fd_(fd), unknownSize_(unknownSize) {
        if (lzma_lzma_preset(&options_, preset))
            throw Failure("unsupported preset");
        // Without an end marker the reader needs the size from the header; with an unknown size
        // the marker is what ends the stream.
        lzma_filter filters[2] = {{unknownSize ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options_},
                                  {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_encoder(&stream_, filters) != LZMA_OK)
            throw Failure("cannot start the LZMA encoder");
        uint8_t header[13];
        header[0] = static_cast<uint8_t>((options_.pb * 5 + options_.lp) * 9 + options_.lc);
        for (int i = 0; i < 4; ++i)
            header[1 + i] = static_cast<uint8_t>(options_.dict_size >> (8 * i));
        std::memset(header + 5, 0xff, 8);
        writeAll(fd_, header, sizeof header);
    }
    ~AloneWriter() { lzma_end(&stream_); }

    void write(const uint8_t* data, size_t size) {
        code(data, size, LZMA_RUN);
        total_ += size;
    }

    void finish() {
        code(nullptr, 0, LZMA_FINISH);
        if (!unknownSize_) {
            uint8_t size[8];
            for (int i = 0; i < 8; ++i)
                size[i] = static_cast<uint8_t>(total_ >> (8 * i));
            if (::pwrite(fd_, size, 8, 5) != 8)
                throw Failure(errnoText("write size"));
        }
    }

private:
    void code(const uint8_t* data, size_t size, lzma_action action) {
        stream_.next_in = data;
        stream_.avail_in = size;
        for (;;) {
            stream_.next_out = buffer_;
            stream_.avail_out = sizeof buffer_;
            lzma_ret ret = lzma_code(&stream_, action);
            if (ret != LZMA_OK && ret != LZMA_STREAM_END)
                throw Failure("LZMA encoder failed (" + std::to_string(ret) + ")");
            writeAll(fd_, buffer_, sizeof buffer_ - stream_.avail_out);
            if (ret == LZMA_STREAM_END || (action == LZMA_RUN && stream_.avail_in == 0))
                return;
        }
    }

    int fd_;
    bool unknownSize_;
    lzma_options_lzma options_{};
    lzma_stream stream_ = LZMA_STREAM_INIT;
    uint64_t total_ = 0;
    uint8_t buffer_[1 << 16];
};

la_ssize_t writeCallback(struct archive* a, void* client, const void* buffer, size_t length) {
    try {
        static_cast<AloneWriter*>(client)->write(static_cast<const uint8_t*>(buffer), length);
        return static_cast<la_ssize_t>(length);
    } catch (const std::exception& e) {
        archive_set_error(a, EIO, "%s", e.what());
        return -1;
    }
}

void check(struct archive* a, int status) {
    if (status < ARCHIVE_WARN)
        throw Failure(std::string("zip: ") + archive_error_string(a));
}

std::vector<std::string> sortedNames(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw Failure(errnoText(folder));
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Folders come before what they hold, names in sorted order so that a payload is reproducible.
void addTree(struct archive* zip, const std::string& root, const std::string& relative) {
    for (const std::string& name : sortedNames(relative.empty() ? root : root + "/" + relative)) {
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        const std::string full = root + "/" + rel;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0)
            throw Failure(errnoText(full));
        archive_entry* entry = archive_entry_new();
        archive_entry_set_mtime(entry, st.st_mtime, 0);
        archive_entry_set_perm(entry, st.st_mode & 07777);
        if (S_ISDIR(st.st_mode)) {
            archive_entry_set_pathname_utf8(entry, (rel + "/").c_str());
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(static_cast<size_t>(st.st_size) + 1);
            ssize_t n = ::readlink(full.c_str(), target.data(), target.size());
            if (n < 0)
                throw Failure(errnoText(full));
            archive_entry_set_pathname_utf8(entry, rel.c_str());
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink_utf8(entry, std::string(target.data(), static_cast<size_t>(n)).c_str());
        } else if (S_ISREG(st.st_mode)) {
            archive_entry_set_pathname_utf8(entry, rel.c_str());
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, st.st_size);
        } else {
            archive_entry_free(entry);
            throw Failure(full + ": neither file, folder nor link");
        }
        int status = archive_write_header(zip, entry);
        archive_entry_free(entry);
        check(zip, status);
        if (S_ISREG(st.st_mode)) {
            int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw Failure(errnoText(full));
            static char buffer[1 << 16];
            for (;;) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    ::close(fd);
                    throw Failure(errnoText(full));
                }
                if (n == 0)
                    break;
                if (archive_write_data(zip, buffer, static_cast<size_t>(n)) != n) {
                    ::close(fd);
                    check(zip, ARCHIVE_FATAL);
                }
            }
            ::close(fd);
        }
        if (S_ISDIR(st.st_mode))
            addTree(zip, root, rel);
    }
}

int usage() {
    std::fprintf(stderr,
                 "usage: payload [--unknown-size] [--preset 0-9] [--store] <folder> <output.zip.7z>\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    bool unknownSize = false;
    bool store = false;
    uint32_t preset = 6;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--unknown-size") {
            unknownSize = true;
        } else if (arg == "--store") {
            store = true;
        } else if (arg == "--preset" && i + 1 < argc) {
            std::string value = argv[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '9')
                return usage();
            preset = static_cast<uint32_t>(value[0] - '0');
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 2)
        return usage();
    const std::string& folder = operands[0];
    const std::string& output = operands[1];

    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "payload: %s\n", errnoText(output).c_str());
        return 1;
    }
    struct archive* zip = nullptr;
    try {
        AloneWriter writer(fd, preset, unknownSize);
        zip = archive_write_new();
        check(zip, archive_write_set_format_zip(zip));
        if (store)
            check(zip, archive_write_set_format_option(zip, "zip", "compression", "store"));
        // Whole blocks would pad the zip past its end of central directory.
        check(zip, archive_write_set_bytes_in_last_block(zip, 1));
        check(zip, archive_write_open2(zip, &writer, nullptr, writeCallback, nullptr, nullptr));
        addTree(zip, folder, "");
        check(zip, archive_write_close(zip));
        archive_write_free(zip);
        zip = nullptr;
        writer.finish();
        if (::close(fd) != 0)
            throw Failure(errnoText("close"));
        return 0;
    } catch (const std::exception& e) {
        if (zip)
            archive_write_free(zip);
        std::fprintf(stderr, "payload: %s\n", e.what());
        ::unlink(output.c_str());
        return 1;
    }
}
