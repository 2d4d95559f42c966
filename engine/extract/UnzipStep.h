#pragma once
// Unpacks one zip into a folder with the platform's unpacking tool and verifies the result against
// the zip's own listing. Made inside the helper by the extraction step; it never travels.

#include "engine/extract/ZipEntryRecord.h"
#include "engine/steps/InstallStep.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnhold {

class UnzipStep : public InstallStep {
public:
    // Lists the zip. A zip that cannot be read is printed with its trace and keeps the records
    // gathered up to there; construction never raises.
    UnzipStep(std::string zipPath, std::string destination);

    std::unique_ptr<ProgressMonitor> createMonitor(ProgressCallback& callback) override;
    void execute(CommandRunner& runner) override;
    bool needsEscalation() override;
    bool verify() override;
    int64_t requiredBytes() override { return totalSize_; }
    std::string kind() const override { return "UnzipStep"; }

    // One record per entry, except those under "__MACOSX". Entries the unpacking tool refuses to write
    // (names that leave the destination or pass through a symbolic link) are marked refused.
    const std::vector<ZipEntryRecord>& entries() const { return entries_; }
    // Uncompressed sizes of all entries, "__MACOSX" included.
    int64_t totalSize() const { return totalSize_; }
    // Set when the unpacking tool did not end with status 0: what it said, for the failure text.
    const std::optional<std::string>& unpackFailure() const { return unpackFailure_; }

    // Why what stands at the record's file is not what the zip stores there; none when it is.
    static std::optional<std::string> mismatch(const ZipEntryRecord& record);

private:
    void list();

    std::string zipPath_;
    std::string destination_;
    std::vector<ZipEntryRecord> entries_;
    int64_t totalSize_ = 0;
    std::optional<std::string> unpackFailure_;
};

} // namespace tarnhold
