#pragma once
// Runs a program with one argument and waits for it; made only inside the helper, so it never travels.

#include "engine/steps/InstallStep.h"

#include <string>

namespace tarnhold {

class RunToolStep : public InstallStep {
public:
    RunToolStep(std::string tool, std::string argument)
        : tool_(std::move(tool)), argument_(std::move(argument)) {}

    // The exit status is not looked at: the step cannot fail.
    void execute(CommandRunner& runner) override;
    bool needsEscalation() override { return false; }
    bool verify() override { return true; }
    int64_t requiredBytes() override { return 0; }
    std::string kind() const override { return "RunToolStep"; }

    const std::string& tool() const { return tool_; }
    const std::string& argument() const { return argument_; }

private:
    std::string tool_;
    std::string argument_;
};

} // namespace tarnhold
