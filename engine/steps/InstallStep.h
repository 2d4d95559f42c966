#pragma once
// The contract of every install step: built by the plan in the interface process, sent to the
// helper in the step list, executed and verified there.

#include "engine/steps/ProgressMonitor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnhold {

class CommandRunner;
class StepRecordWriter;

class StepListener {
public:
    virtual ~StepListener() = default;
    // key is "debug" (a diagnostic line) or "message" (a status text for the user).
    virtual void report(const std::string& key, const std::string& text) = 0;
};

class InstallStep {
public:
    virtual ~InstallStep() = default;

    // None unless the step watches its own progress. The callback outlives the monitor.
    virtual std::unique_ptr<ProgressMonitor> createMonitor(ProgressCallback& callback);
    // Failure by exception.
    virtual void execute(CommandRunner& runner) = 0;
    // True when the step cannot do its work with the user's own rights; explained by one debug text.
    virtual bool needsEscalation() = 0;
    // True when the step's result is as expected; a false answer is explained by debug texts.
    virtual bool verify() = 0;
    // Bytes the step will write, for the space text.
    virtual int64_t requiredBytes() = 0;

    // The kind's name in the step list, and the step's travelling fields in their order. A kind
    // that never travels (made only inside the helper) keeps the default, which refuses.
    virtual std::string kind() const = 0;
    virtual void writeRecord(StepRecordWriter& out) const;

    // Listeners are not owned and belong to the process the step lives in; they never travel.
    void addListener(StepListener* listener);
    // Without listeners the text goes to the error output as one line.
    void debug(const std::string& text);
    // A debug line first, then the message to every listener.
    void message(const std::string& text);
    bool hasListeners() const { return !listeners_.empty(); }

    // Why a change of this step was refused: a path that could not be resolved without following a
    // link others could have planted, a file with other hard links, or a copy source that is not a
    // regular file. Such a step fails its verify.
    const std::optional<std::string>& refusal() const { return refusal_; }

protected:
    // Runs a change; a refused path is reported as a debug text and remembered, and the work goes on.
    void guarded(const std::function<void()>& change);
    void refuse(const std::string& text);

private:
    std::vector<StepListener*> listeners_;
    std::optional<std::string> refusal_;
};

using StepPtr = std::shared_ptr<InstallStep>;
using StepList = std::vector<StepPtr>;

} // namespace tarnhold
