#pragma once
// The step list that the interface sends to the helper (docs/step-list.md): a header, a step
// count, then one record per step, its kind's name followed by its travelling fields.

#include "engine/base/Streams.h"
#include "engine/steps/InstallStep.h"

#include <string>

namespace tarnhold {

class StepListCodec {
public:
    static constexpr char kMagic[4] = {'T', 'H', '2', 'L'};
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kMaxSteps = 10000;

    // The whole list as bytes; IoError for a step whose kind does not travel.
    static std::string encode(const StepList& steps);
    static void write(const StepList& steps, OutputStream& out);
    // Reads exactly one list and nothing after it; IoError when it is incomplete or malformed.
    static StepList read(InputStream& in);
};

} // namespace tarnhold
