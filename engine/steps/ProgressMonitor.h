#pragma once
// How a running step tells the helper how far it has come.

#include <cstdint>

namespace tarnhold {

class ProgressCallback {
public:
    virtual ~ProgressCallback() = default;
    // Units done so far within the current step (absolute for the step, not an increment).
    virtual void progressed(int32_t units) = 0;
};

// Polled on a timer thread while its step executes; reads only what its step publishes for it.
class ProgressMonitor {
public:
    virtual ~ProgressMonitor() = default;
    virtual void poll() = 0;
    // Units this monitor reports for its whole step; fixed when the monitor is made.
    virtual int32_t weight() const = 0;
    // The mark is only ever set, never cleared.
    virtual void setFinished(bool finished) = 0;
    virtual bool isFinished() const = 0;
};

} // namespace tarnhold
