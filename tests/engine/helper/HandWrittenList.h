#pragma once
// Step lists written record by record, so that they may hold what no writer of ours makes.

#include "engine/helper/StepListCodec.h"
#include "engine/steps/StepRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The list's header for `count` records, then whatever `records` writes.
inline std::string handWritten(uint32_t count,
                               const std::function<void(tarnhold::StepRecordWriter&)>& records) {
    tarnhold::StepRecordWriter out;
    for (char c : tarnhold::StepListCodec::kMagic)
        out.writeByte(static_cast<uint8_t>(c));
    out.writeByte(tarnhold::StepListCodec::kVersion);
    out.writeUInt32(count);
    records(out);
    return out.bytes();
}

// One ExtractArchiveStep record, without an unregistration tool, whatever its owner, mode and size.
inline void writeExtraction(tarnhold::StepRecordWriter& out, const std::string& archive,
                            const std::string& destination, const std::string& owner, const std::string& mode,
                            int64_t size) {
    out.writeText("ExtractArchiveStep");
    out.writeText(archive);
    out.writeText(destination);
    out.writeText(owner);
    out.writeText(mode);
    out.writeOptionalText(std::nullopt);
    out.writeInt64(size);
}
