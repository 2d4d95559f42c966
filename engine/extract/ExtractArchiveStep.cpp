#include "engine/extract/ExtractArchiveStep.h"

#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/extract/LzmaArchiveFile.h"
#include "engine/extract/RemoveOnSignal.h"
#include "engine/extract/UnzipStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/RunToolStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"
#include "engine/steps/StepRecord.h"
#include "platform/Readlink.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarnhold {

namespace {

int64_t readStoredSize(const std::string& archivePath) {
    try {
        return LzmaArchiveFile(archivePath).uncompressedSize();
    } catch (const IoError& e) {
        throw IoError(e.what(), e);
    }
}

int64_t currentTimeMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Closes a descriptor on every path out unless it was released.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Normalised, so that every folder is walked once however it is reached, and a ring of links
// shows up as a folder seen before. A link that cannot be resolved keeps its stored target.
std::string folderIdentity(const std::string& absolutePath) {
    if (char* resolved = ::realpath(absolutePath.c_str(), nullptr)) {
        std::string identity = resolved;
        std::free(resolved);
        return identity;
    }
    if (auto target = Readlink::readlink(absolutePath))
        return paths::startsWith(*target, "/") ? *target : paths::parent(absolutePath) + "/" + *target;
    return absolutePath;
}

// Holds back the signals that remove the temporary zip, so that none ends the process between the
// zip's creation and the moment the handlers know its name.
class RemovalSignalsBlocked {
public:
    RemovalSignalsBlocked() {
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&signals, signal);
        ::pthread_sigmask(SIG_BLOCK, &signals, &previous_);
    }
    ~RemovalSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    RemovalSignalsBlocked(const RemovalSignalsBlocked&) = delete;
    RemovalSignalsBlocked& operator=(const RemovalSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

bool isBundleEntry(const std::string& path) {
    return paths::endsWith(path, ".app/") || paths::endsWith(path, ".app");
}

} // namespace

ExtractArchiveStep::ExtractArchiveStep(std::string archivePath, std::string destination, std::string owner,
                                       std::string mode, std::optional<std::string> unregisterTool)
    : archivePath_(std::move(archivePath)), destination_(std::move(destination)), owner_(std::move(owner)),
      mode_(std::move(mode)), unregisterTool_(std::move(unregisterTool)),
      uncompressedSize_(readStoredSize(archivePath_)) {}

ExtractArchiveStep::ExtractArchiveStep(FromRecord, std::string archivePath, std::string destination,
                                       std::string owner, std::string mode,
                                       std::optional<std::string> unregisterTool, int64_t uncompressedSize)
    : archivePath_(std::move(archivePath)), destination_(std::move(destination)), owner_(std::move(owner)),
      mode_(std::move(mode)), unregisterTool_(std::move(unregisterTool)),
      uncompressedSize_(uncompressedSize) {}

ExtractArchiveStep::~ExtractArchiveStep() {
    if (temporaryZipFd_ >= 0)
        ::close(temporaryZipFd_);
}

void ExtractArchiveStep::writeRecord(StepRecordWriter& out) const {
    out.writeText(archivePath_);
    out.writeText(destination_);
    out.writeText(owner_);
    out.writeText(mode_);
    out.writeOptionalText(unregisterTool_);
    out.writeInt64(uncompressedSize_);
}

StepPtr ExtractArchiveStep::readRecord(StepRecordReader& in) {
    std::string archivePath = in.readText();
    std::string destination = in.readText();
    std::string owner = in.readOperand();
    std::string mode = in.readOperand();
    std::optional<std::string> unregisterTool = in.readOptionalText();
    int64_t uncompressedSize = in.readInt64();
    return StepPtr(new ExtractArchiveStep(FromRecord{}, std::move(archivePath), std::move(destination),
                                          std::move(owner), std::move(mode), std::move(unregisterTool),
                                          uncompressedSize));
}

std::unique_ptr<ProgressMonitor> ExtractArchiveStep::createMonitor(ProgressCallback& callback) {
    return std::make_unique<ExtractProgressMonitor>(*this, callback, uncompressedSize_);
}

ExtractArchiveStep::CreatedFile ExtractArchiveStep::createTemporaryZip(const std::string& archiveName,
                                                                       int64_t firstNumber) {
    // Unsigned, so that the sequence wraps as 64-bit arithmetic does instead of overflowing.
    auto number = static_cast<uint64_t>(firstNumber);
    for (;; number = number * 7 + 3) {
        const std::string path = std::string(compat::tools::kTmp) + "/" + archiveName +
                                 std::to_string(static_cast<int64_t>(number)) + ".zip";
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0)
            continue;
        if (errno != ENOENT)
            throw IoError(errnoText("Cannot create temporary file " + path));
        // O_EXCL with O_CREAT refuses any existing entry, a link included, without following it.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return {path, fd};
        if (errno != EEXIST)
            throw IoError(errnoText("Cannot create temporary file " + path));
    }
}

std::string ExtractArchiveStep::temporaryZip() {
    struct stat st;
    if (temporaryZipPath_ && ::lstat(temporaryZipPath_->c_str(), &st) == 0)
        return *temporaryZipPath_;
    RemovalSignalsBlocked blocked;
    CreatedFile created = createTemporaryZip(paths::lastComponent(archivePath_), currentTimeMillis());
    removeonsignal::arm(created.path);
    if (temporaryZipFd_ >= 0)
        ::close(temporaryZipFd_);
    temporaryZipFd_ = created.fd;
    temporaryZipPath_ = created.path;
    return created.path;
}

void ExtractArchiveStep::decodeArchive(int zipFd) {
    FdGuard zip(zipFd);
    auto decoder = std::make_shared<LzmaDecoder>();
    decoder_.store(decoder);
    try {
        {
            int archiveFd = ::open(archivePath_.c_str(), O_RDONLY | O_CLOEXEC);
            if (archiveFd < 0)
                throw IoError(errnoText(archivePath_));
            FdInputStream archive(archiveFd);
            FdOutputStream out(zip.get(), false);
            LzmaHeader header = LzmaDecoder::readHeader(archive);
            decoder->decode(header, archive, out);
        }
        // A full or failing disk may only show when the file is closed.
        if (::close(zip.release()) != 0)
            throw IoError(errnoText("write failed: " + temporaryZipPath_.value_or("")));
    } catch (...) {
        ::close(zip.release());
        decoder_.store(nullptr);
        throw;
    }
    decoder_.store(nullptr);
}

// A half-decoded zip is of no use to anyone and would only fill the temporary folder.
void ExtractArchiveStep::removeTemporaryZip() {
    if (temporaryZipPath_)
        ::unlink(temporaryZipPath_->c_str());
    removeonsignal::disarm();
}

void ExtractArchiveStep::execute(CommandRunner& runner) {
    message("Extracting files");
    try {
        // The decoding needs the handle of a creation; a zip kept from an earlier run has none.
        if (temporaryZipFd_ < 0)
            temporaryZipPath_.reset();
        temporaryZip();
        decodeArchive(std::exchange(temporaryZipFd_, -1));
    } catch (const IoError& e) {
        printTrace(e);
        removeTemporaryZip();
        throw IoError(e.what(), e);
    } catch (...) {
        removeTemporaryZip();
        throw;
    }

    unzipStep_ = std::make_shared<UnzipStep>(*temporaryZipPath_, destination_);
    unzipStep_->execute(runner);

    message("Changing file permissions");
    subSteps_.clear();
    for (const auto& record : unzipStep_->entries()) {
        // Its path is outside what was unpacked: nothing is done to it as root (verify fails on it).
        if (record.refused)
            continue;
        // What the tool did not deliver (a folder of the user's kept in the way of a file) is not
        // ours to give an owner and mode; verify fails on it.
        if (unzipStep_->unpackFailure() && UnzipStep::mismatch(record))
            continue;
        subSteps_.push_back(std::make_shared<SetOwnerAndModeStep>(record.file(), owner_, mode_));
        if (unregisterTool_ && isBundleEntry(record.path))
            subSteps_.push_back(std::make_shared<RunToolStep>(*unregisterTool_, record.path));
    }
    for (const auto& step : subSteps_)
        step->execute(runner);

    message("Cleaning Up");
    DeleteFilesStep({*temporaryZipPath_}).execute(runner);
    removeonsignal::disarm();
}

bool ExtractArchiveStep::verify() {
    if (!unzipStep_)
        return false;
    // The steps made here have no listeners: a change they refused is told under this step.
    if (unzipStep_->refusal()) {
        debug(*unzipStep_->refusal());
        return false;
    }
    for (const auto& step : subSteps_) {
        if (step->refusal()) {
            debug(*step->refusal());
            return false;
        }
    }
    if (!unzipStep_->verify()) {
        // What the unpacking tool said goes with the step's failure.
        if (unzipStep_->unpackFailure())
            debug(*unzipStep_->unpackFailure());
        return false;
    }
    for (const auto& step : subSteps_) {
        if (!step->verify())
            return false;
    }
    return true;
}

bool ExtractArchiveStep::needsEscalation() {
    if (paths::exists(destination_)) {
        std::set<std::string> visited;
        return !isTreeWritable(destination_, visited);
    }
    // A missing parent is not writable either.
    return !paths::isWritable(paths::parent(paths::absolute(destination_)));
}

bool ExtractArchiveStep::isTreeWritable(const std::string& path, std::set<std::string>& visited) {
    if (!paths::isWritable(path))
        return false;
    if (!paths::isFolder(path))
        return true;
    const std::string identity = folderIdentity(paths::absolute(path));
    if (visited.count(identity)) {
        debug("Skipping cyclical link: " + identity);
        return true;
    }
    visited.insert(identity);
    auto names = paths::entries(path);
    // What cannot be listed cannot be vouched for; rights that can list it may also write it.
    if (!names)
        return false;
    for (const auto& name : *names) {
        const std::string entry = path + "/" + name;
        if (!isTreeWritable(entry, visited)) {
            debug(entry + " not writeable, must escalate.");
            return false;
        }
    }
    return true;
}

} // namespace tarnhold
