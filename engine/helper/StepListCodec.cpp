#include "engine/helper/StepListCodec.h"

#include "engine/base/Errors.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"
#include "engine/steps/StepRecord.h"

#include <cstring>
#include <map>

namespace tarnhold {

namespace {

using RecordReader = StepPtr (*)(StepRecordReader&);

// The kinds that travel in a step list. Every other kind is made only inside the helper.
const std::map<std::string, RecordReader>& travellingKinds() {
    static const std::map<std::string, RecordReader> kinds = {
        {"CreateDirectoryStep", &CreateDirectoryStep::readRecord},
        {"CopyFilesStep", &CopyFilesStep::readRecord},
        {"DeleteFilesStep", &DeleteFilesStep::readRecord},
        {"SetOwnerAndModeStep", &SetOwnerAndModeStep::readRecord},
        {"ExtractArchiveStep", &ExtractArchiveStep::readRecord},
    };
    return kinds;
}

} // namespace

std::string StepListCodec::encode(const StepList& steps) {
    if (steps.size() > kMaxSteps)
        throw IoError("too many steps for one step list");
    StepRecordWriter out;
    for (char c : kMagic)
        out.writeByte(static_cast<uint8_t>(c));
    out.writeByte(kVersion);
    out.writeUInt32(static_cast<uint32_t>(steps.size()));
    for (const auto& step : steps) {
        if (!travellingKinds().count(step->kind()))
            throw IoError("step kind " + step->kind() + " does not travel in a step list");
        out.writeText(step->kind());
        step->writeRecord(out);
    }
    return out.bytes();
}

void StepListCodec::write(const StepList& steps, OutputStream& out) {
    out.write(encode(steps));
    out.flush();
}

StepList StepListCodec::read(InputStream& in) {
    StepRecordReader reader(in);
    char magic[4];
    for (char& c : magic)
        c = static_cast<char>(reader.readByte());
    if (std::memcmp(magic, kMagic, 4) != 0)
        throw IoError("Malformed step list: not a step list");
    uint8_t version = reader.readByte();
    if (version != kVersion)
        throw IoError("Malformed step list: version " + std::to_string(version));
    uint32_t count = reader.readCount(kMaxSteps, "step");
    StepList steps;
    for (uint32_t i = 0; i < count; ++i) {
        std::string kind = reader.readText();
        auto it = travellingKinds().find(kind);
        if (it == travellingKinds().end())
            throw IoError("Malformed step list: unknown step kind \"" + kind + "\"");
        steps.push_back(it->second(reader));
    }
    return steps;
}

} // namespace tarnhold
