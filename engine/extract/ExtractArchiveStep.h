#pragma once
// Installs one payload archive: decodes it into a temporary zip in the temporary folder, unpacks that
// into the destination, gives every unpacked entry the owner and mode, unregisters the unpacked
// application bundles, and removes the temporary zip.

#include "engine/extract/ExtractProgressMonitor.h"
#include "engine/extract/LzmaDecoder.h"
#include "engine/steps/InstallStep.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnhold {

class StepRecordReader;
class UnzipStep;

class ExtractArchiveStep : public InstallStep, public DecoderSource {
public:
    // Reads the archive's stored size; IoError (carrying the cause) when it cannot.
    ExtractArchiveStep(std::string archivePath, std::string destination, std::string owner, std::string mode,
                       std::optional<std::string> unregisterTool);
    ~ExtractArchiveStep() override;
    ExtractArchiveStep(const ExtractArchiveStep&) = delete;
    ExtractArchiveStep& operator=(const ExtractArchiveStep&) = delete;

    const std::string& archivePath() const { return archivePath_; }
    const std::string& destination() const { return destination_; }
    int64_t uncompressedSize() const { return uncompressedSize_; }

    std::unique_ptr<ProgressMonitor> createMonitor(ProgressCallback& callback) override;
    void execute(CommandRunner& runner) override;
    bool needsEscalation() override;
    bool verify() override;
    // The size of the intermediate zip; -1 when the archive does not store it.
    int64_t requiredBytes() override { return uncompressedSize_; }

    std::string kind() const override { return "ExtractArchiveStep"; }
    void writeRecord(StepRecordWriter& out) const override;
    static StepPtr readRecord(StepRecordReader& in);

    // Present only while the archive is decoded.
    std::shared_ptr<const LzmaDecoder> decoder() const override { return decoder_.load(); }

    // Working state of execute, kept for verify.
    const std::optional<std::string>& temporaryZipPath() const { return temporaryZipPath_; }
    const std::vector<StepPtr>& subSteps() const { return subSteps_; }

    // The temporary zip: the kept path while that file exists, otherwise a new file whose open
    // handle the decoding takes.
    std::string temporaryZip();

    // A new file in the temporary folder named archiveName + number + ".zip", created exclusively
    // and owner-only; a taken name (whatever the entry is) moves on to 7 * number + 3.
    struct CreatedFile {
        std::string path;
        int fd = -1; // the caller owns it
    };
    static CreatedFile createTemporaryZip(const std::string& archiveName, int64_t firstNumber);

private:
    struct FromRecord {};
    ExtractArchiveStep(FromRecord, std::string archivePath, std::string destination, std::string owner,
                       std::string mode, std::optional<std::string> unregisterTool, int64_t uncompressedSize);

    void decodeArchive(int zipFd);
    void removeTemporaryZip();
    // True when path and everything below it may be written; visited holds folder identities.
    bool isTreeWritable(const std::string& path, std::set<std::string>& visited);

    std::string archivePath_;
    std::string destination_;
    std::string owner_;
    std::string mode_;
    std::optional<std::string> unregisterTool_;
    int64_t uncompressedSize_ = -1;

    std::optional<std::string> temporaryZipPath_;
    int temporaryZipFd_ = -1; // the creation's handle until the decoding takes it
    std::shared_ptr<UnzipStep> unzipStep_;
    std::vector<StepPtr> subSteps_;
    std::atomic<std::shared_ptr<const LzmaDecoder>> decoder_;
};

} // namespace tarnhold
