#include "engine/steps/CopyFilesStep.h"

#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/base/SafePath.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/CopyProgressMonitor.h"
#include "engine/steps/PathWalk.h"
#include "engine/steps/StepRecord.h"
#include "platform/FileTypeCreatorUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnhold {

namespace {

constexpr size_t kChunkSize = 1024;

// A path that names exactly the file an open descriptor holds.
std::string pathOfDescriptor(int fd) {
    return std::string(compat::tools::kOpenFileFolder) + "/" + std::to_string(fd);
}

IoError ioFailure(const std::string& what, const std::string& path) {
    return IoError(what + " " + path + ": " + std::strerror(errno));
}

// Owns a descriptor; close() reports a failed close, the destructor only releases.
class OpenFile {
public:
    // path names the file in texts; it is opened as name inside folder (no name: path itself).
    OpenFile(const std::string& path, int flags, mode_t mode = 0, int folder = AT_FDCWD,
             const std::string& name = {})
        : path_(path) {
        const char* opened = name.empty() ? path.c_str() : name.c_str();
        do
            fd_ = ::openat(folder, opened, flags | O_CLOEXEC, mode);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            throw ioFailure("cannot open", path);
    }
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    size_t read(char* buffer, size_t count) {
        for (;;) {
            ssize_t n = ::read(fd_, buffer, count);
            if (n >= 0)
                return static_cast<size_t>(n);
            if (errno != EINTR)
                throw ioFailure("cannot read", path_);
        }
    }
    // Straight to the system: nothing is held back, so each chunk is flushed as it is written.
    void write(const char* buffer, size_t count) {
        while (count > 0) {
            ssize_t n = ::write(fd_, buffer, count);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw ioFailure("cannot write", path_);
            }
            buffer += n;
            count -= static_cast<size_t>(n);
        }
    }
    struct stat status() const {
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            throw ioFailure("cannot look at", path_);
        return st;
    }
    void truncate() {
        if (::ftruncate(fd_, 0) != 0)
            throw ioFailure("cannot truncate", path_);
    }
    void close() {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw ioFailure("cannot close", path_);
    }
    int descriptor() const { return fd_; }
    // A path that names exactly this open file, whatever is put at the original path meanwhile.
    std::string descriptorPath() const { return pathOfDescriptor(fd_); }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace

CopyFilesStep::CopyFilesStep(std::vector<std::string> sources, std::string destinationFolder)
    : destinationFolder_(paths::withoutTrailingSlash(destinationFolder)) {
    sources_.reserve(sources.size());
    for (auto& s : sources)
        sources_.push_back(paths::withoutTrailingSlash(s));
}

CopyFilesStep& CopyFilesStep::withTargetNames(std::vector<std::string> names) {
    if (names.size() != sources_.size())
        throw InvalidArgumentError("copy step: " + std::to_string(names.size()) + " target names for " +
                                   std::to_string(sources_.size()) + " sources");
    targetNames_ = std::move(names);
    return *this;
}

std::string CopyFilesStep::targetName(size_t i) const {
    return targetNames_ ? (*targetNames_)[i] : paths::lastComponent(sources_[i]);
}

std::vector<std::string> CopyFilesStep::destinationFiles() const {
    const std::string folder = paths::absolute(destinationFolder_);
    std::vector<std::string> files;
    files.reserve(sources_.size());
    for (size_t i = 0; i < sources_.size(); ++i)
        files.push_back(folder + "/" + targetName(i));
    return files;
}

std::optional<int64_t> CopyFilesStep::bytesCopied(const std::string& destinationFile) const {
    auto counters = bytesCopied_.load();
    if (!counters)
        return std::nullopt;
    auto it = counters->find(destinationFile);
    if (it == counters->end())
        return std::nullopt;
    return it->second.load();
}

std::unique_ptr<ProgressMonitor> CopyFilesStep::createMonitor(ProgressCallback& callback) {
    std::map<std::string, int32_t> expected;
    auto files = destinationFiles();
    for (size_t i = 0; i < files.size(); ++i)
        expected[files[i]] = static_cast<int32_t>(paths::length(sources_[i]));
    return std::make_unique<CopyProgressMonitor>(std::move(expected), callback, *this);
}

void CopyFilesStep::execute(CommandRunner& runner) {
    const std::string folder = paths::absolute(destinationFolder_);
    if (!paths::exists(folder)) {
        message("Creating directory: " + folder);
        guarded([&] { runner.mkdirs(folder); });
    }
    // Every copy is made in the folder pinned here, so no link planted on its way can redirect one.
    auto destination = safepath::openFolder(folder);
    if (!destination && paths::isFolder(folder))
        refuse(destination.error);
    const auto files = destinationFiles();
    auto counters = std::make_shared<CopyCounters>();
    for (const auto& f : files)
        counters->try_emplace(f, 0);
    bytesCopied_.store(counters);

    for (size_t i = 0; i < sources_.size(); ++i) {
        message("Copying file: " + targetName(i));
        try {
            if (!destination)
                throw IoError("cannot open " + files[i] + ": " + destination.error);
            copyFile(sources_[i], files[i], destination.folder.get(), targetName(i), counters->at(files[i]));
        } catch (const UnsafePathError& e) {
            refuse(e.what());
        } catch (const std::exception& e) {
            printTrace(e);
        }
    }
}

namespace {

// The source as a root helper may read it: through the walk that follows only links no one else
// could have made, and a regular file, so that neither a FIFO nor a device is ever opened.
OpenFile openSource(const std::string& source) {
    auto pinned = safepath::openFile(source, O_PATH);
    if (pinned.unsafe)
        throw UnsafePathError(pinned.error);
    if (!pinned)
        throw IoError("cannot open " + pinned.error);
    struct stat st;
    if (::fstat(pinned.folder.get(), &st) != 0)
        throw ioFailure("cannot look at", source);
    if (!S_ISREG(st.st_mode))
        throw UnsafePathError(source + ": not a regular file, not copied");
    // Opened again for reading through the pinned handle: the same file, whatever lies at the path now.
    return OpenFile(source, O_RDONLY, 0, AT_FDCWD, pathOfDescriptor(pinned.folder.get()));
}

} // namespace

void CopyFilesStep::copyFile(const std::string& source, const std::string& target, int folder,
                             const std::string& name, std::atomic<int64_t>& counter) {
    const std::string absoluteSource = paths::absolute(source);
    OpenFile in = openSource(absoluteSource);
    // The helper may run as root in a folder the user can write: a link planted at the target name
    // makes this copy fail instead of redirecting it, and a FIFO or device there is refused without
    // waiting for its other end. Truncated only once it is known to be a file other than the source,
    // and one with no other name: a hard link to a file of root's is never overwritten.
    OpenFile out(target, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600, folder, name);
    const struct stat written = out.status();
    if (!S_ISREG(written.st_mode))
        throw IoError("cannot copy to " + target + ": not a regular file");
    const struct stat read = in.status();
    if (read.st_dev == written.st_dev && read.st_ino == written.st_ino)
        throw IoError("cannot copy " + absoluteSource + " onto itself");
    if (safepath::refusesHardLink(out.descriptor()))
        throw UnsafePathError(target + ": it has other hard links, so it was not overwritten");
    out.truncate();
    char buffer[kChunkSize];
    while (size_t n = in.read(buffer, sizeof buffer)) {
        out.write(buffer, n);
        counter.fetch_add(static_cast<int64_t>(n));
    }
    // Read and set through the open descriptors, for the same reasons as above.
    auto codes = FileTypeCreatorUtils::getFileTypeAndCreator(in.descriptorPath());
    in.close();
    if (codes)
        FileTypeCreatorUtils::setFileTypeAndCreator(out.descriptorPath(), *codes);
    out.close();
}

bool CopyFilesStep::needsEscalation() {
    const std::string ancestor = nearestExistingAncestor(destinationFolder_);
    if (!paths::isWritable(ancestor)) {
        debug(ancestor + " not writeable, must escalate.");
        return true;
    }
    for (const auto& s : sources_) {
        if (!paths::isReadable(s)) {
            debug(s + " not readable, must escalate.");
            return true;
        }
    }
    return false;
}

bool CopyFilesStep::verify() {
    if (refusal())
        return false;
    const auto files = destinationFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        // Both are looked at through the walk that the copy took.
        const auto copied = safepath::statPath(paths::absolute(files[i]), true);
        if (!copied) {
            debug(files[i] + " does not exist.");
            return false;
        }
        const auto source = safepath::statPath(paths::absolute(sources_[i]), true);
        if (!source || copied->st_size != source->st_size) {
            debug(files[i] + " has incorrect length.");
            return false;
        }
    }
    return true;
}

int64_t CopyFilesStep::requiredBytes() {
    int64_t sum = 0;
    for (const auto& s : sources_)
        sum += paths::length(s);
    return sum;
}

void CopyFilesStep::writeRecord(StepRecordWriter& out) const {
    out.writeTexts(sources_);
    out.writeText(destinationFolder_);
    out.writeOptionalTexts(targetNames_);
}

StepPtr CopyFilesStep::readRecord(StepRecordReader& in) {
    auto sources = in.readTexts();
    auto folder = in.readText();
    auto names = in.readOptionalTexts();
    auto step = std::make_shared<CopyFilesStep>(std::move(sources), std::move(folder));
    if (names) {
        if (names->size() != step->sources().size())
            throw IoError("Malformed step list: a copy step's target names do not match its sources");
        step->withTargetNames(std::move(*names));
    }
    return step;
}

} // namespace tarnhold
