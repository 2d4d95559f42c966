#pragma once
// The real helper, started on a step list as the interface starts it.

#include "TestSupport.h"
#include "engine/helper/StepListCodec.h"

#include <string>
#include <vector>

// Runs installer -helper with the encoded steps on its input; a positive timeoutSeconds has
// /usr/bin/timeout end it after that long.
inline support::ProcessResult runHelper(const tarnhold::StepList& steps,
                                        const std::string& installer = support::installerExe(),
                                        int timeoutSeconds = 0) {
    std::vector<std::string> argv = {installer, "-helper"};
    if (timeoutSeconds > 0)
        argv.insert(argv.begin(), {"/usr/bin/timeout", std::to_string(timeoutSeconds)});
    return support::run(argv, tarnhold::StepListCodec::encode(steps));
}
