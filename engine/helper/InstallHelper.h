#pragma once
// Both ends of the helper arrangement: startHelper in the interface process, helperMain and run in
// the helper, which executes the steps and reports everything on the status stream.

#include "engine/base/Process.h"
#include "engine/helper/StatusStream.h"
#include "engine/steps/InstallStep.h"

#include <map>
#include <memory>
#include <mutex>

namespace tarnhold {

class InstallHelper : public StepListener, public ProgressCallback {
public:
    // Interface side: starts "<executable> -helper" (privileged when a step needs escalation) and
    // sends it the list. None when the start or the sending failed (the trace is printed).
    static std::unique_ptr<Process> startHelper(const StepList& steps);
    // Helper side: reads one list from standard input and runs it on standard output. Any error
    // ends the process at once with status 255.
    static void helperMain();

    // Makes every step's monitor before the first step runs.
    InstallHelper(StepList steps, OutputStream& out);
    void run();

    void report(const std::string& key, const std::string& text) override;
    void progressed(int32_t units) override;
    void sendTitle(const std::string& text);
    void sendProgress(int32_t value);

private:
    void sendInteger(uint8_t tag, int32_t value);
    void sendTag(uint8_t tag);
    void sendText(uint8_t tag, const std::string& text);
    int32_t weightOf(const InstallStep& step) const;
    void sendTitleFor(const InstallStep& step);

    StepList stepList_;
    StatusStreamWriter statusOut_;
    std::map<const InstallStep*, std::unique_ptr<ProgressMonitor>> monitors_;
    std::mutex lock_; // every message write, and doneWeight_
    // Summed wide: many large archives can outgrow the stream's 32 bits, which only the sent
    // values are clamped to.
    int64_t doneWeight_ = 0;
    int64_t totalWeight_ = 0;
};

} // namespace tarnhold
