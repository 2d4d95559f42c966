#include "engine/steps/InstallStep.h"

#include "engine/base/Errors.h"

#include <iostream>

namespace tarnhold {

std::unique_ptr<ProgressMonitor> InstallStep::createMonitor(ProgressCallback&) {
    return nullptr;
}

void InstallStep::writeRecord(StepRecordWriter&) const {
    throw IoError("step kind " + kind() + " does not travel in a step list");
}

void InstallStep::guarded(const std::function<void()>& change) {
    try {
        change();
    } catch (const UnsafePathError& e) {
        refuse(e.what());
    }
}

void InstallStep::refuse(const std::string& text) {
    if (!refusal_)
        refusal_ = text;
    debug(text);
}

void InstallStep::addListener(StepListener* listener) {
    listeners_.push_back(listener);
}

void InstallStep::debug(const std::string& text) {
    if (listeners_.empty()) {
        std::cerr << text << std::endl;
        return;
    }
    for (auto* l : listeners_)
        l->report("debug", text);
}

void InstallStep::message(const std::string& text) {
    debug(text);
    for (auto* l : listeners_)
        l->report("message", text);
}

} // namespace tarnhold
