#pragma once
// A process launcher that records every command it is given. By default it runs "/bin/true" in
// its place, so nothing can change the disk; with real set it runs the command itself.

#include "engine/runner/ProcessLauncher.h"

#include <memory>
#include <vector>

namespace support {

struct RecordingLauncher : tarnhold::ProcessLauncher {
    explicit RecordingLauncher(bool real = false) : real(real) {}
    bool real;
    std::vector<tarnhold::Command> commands;
    std::unique_ptr<tarnhold::Process> startProcess(const tarnhold::Command& command,
                                                    const tarnhold::LaunchOptions& options) override {
        commands.push_back(command);
        return tarnhold::PlainProcessLauncher().startProcess(real ? command : tarnhold::Command{"/bin/true"},
                                                             options);
    }
};

} // namespace support
