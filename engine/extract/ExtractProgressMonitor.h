#pragma once
// Progress of an extraction step: how much of its archive has been decoded, in 512-byte units.

#include "engine/extract/LzmaDecoder.h"
#include "engine/steps/ProgressMonitor.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarnhold {

// What the monitor reads of its step: the decoder while the archive is decoded, none otherwise.
// The shared handle keeps the count readable for a poll that saw the decoder just before it went.
class DecoderSource {
public:
    virtual ~DecoderSource() = default;
    virtual std::shared_ptr<const LzmaDecoder> decoder() const = 0;
};

class ExtractProgressMonitor : public ProgressMonitor {
public:
    // source and callback outlive the monitor; totalSize is the step's stored size (negative: unknown).
    ExtractProgressMonitor(const DecoderSource& source, ProgressCallback& callback, int64_t totalSize);
    void poll() override;
    // totalSize / 512; 0 for an unknown size.
    int32_t weight() const override;
    void setFinished(bool finished) override;
    bool isFinished() const override { return finished_.load(); }

private:
    const DecoderSource& source_;
    ProgressCallback& callback_;
    int64_t totalSize_;
    int32_t lastReported_ = 0; // only the timer thread touches it
    std::atomic<bool> finished_{false};
};

} // namespace tarnhold
