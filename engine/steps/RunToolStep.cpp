#include "engine/steps/RunToolStep.h"

#include "engine/runner/CommandRunner.h"

namespace tarnhold {

void RunToolStep::execute(CommandRunner& runner) {
    runner.runCommand({tool_, argument_});
}

} // namespace tarnhold
