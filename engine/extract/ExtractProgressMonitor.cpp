/*
 * Turns the decoder's running byte count into progress calls, using the same 512-byte scale for
 * the reported values and the weight.
 */
#include "engine/extract/ExtractProgressMonitor.h"

#include <algorithm>
#include <limits>

namespace tarnhold {

namespace {
constexpr int64_t kUnit = 512;

// From 2^40 bytes on, the 32-bit units would wrap negative.
int32_t units(int64_t bytes) {
    // Partial units are dropped: 1300 bytes count as 2.
    return static_cast<int32_t>(std::min<int64_t>(bytes / kUnit, std::numeric_limits<int32_t>::max()));
}
} // namespace

ExtractProgressMonitor::ExtractProgressMonitor(const DecoderSource& source, ProgressCallback& callback,
                                               int64_t totalSize)
    : source_(source), callback_(callback), totalSize_(totalSize) {}

void ExtractProgressMonitor::poll() {
    auto decoder = source_.decoder();
    if (!decoder)
        return;
    auto value = units(decoder->decodedBytes());
    // Starting from 0, nothing is reported until the first 512 bytes are decoded, and polls within
    // one unit stay silent.
    if (value != lastReported_) {
        callback_.progressed(value);
        lastReported_ = value;
    }
}

int32_t ExtractProgressMonitor::weight() const {
    return totalSize_ < 0 ? 0 : units(totalSize_);
}

void ExtractProgressMonitor::setFinished(bool finished) {
    // Finishing is one-way: passing false leaves the flag as it was.
    if (finished)
        finished_.store(true);
}

} // namespace tarnhold
