#include "engine/extract/ExtractProgressMonitor.h"

namespace tarnhold {

namespace {
constexpr int64_t kUnit = 512;
}

ExtractProgressMonitor::ExtractProgressMonitor(const DecoderSource& source, ProgressCallback& callback,
                                               int64_t totalSize)
    : source_(source), callback_(callback), totalSize_(totalSize) {}

void ExtractProgressMonitor::poll() {
    auto decoder = source_.decoder();
    if (!decoder)
        return;
    auto value = static_cast<int32_t>(decoder->decodedBytes() / kUnit);
    if (value != lastReported_) {
        callback_.progressed(value);
        lastReported_ = value;
    }
}

int32_t ExtractProgressMonitor::weight() const {
    return totalSize_ < 0 ? 0 : static_cast<int32_t>(totalSize_ / kUnit);
}

void ExtractProgressMonitor::setFinished(bool finished) {
    if (finished)
        finished_.store(true);
}

} // namespace tarnhold
