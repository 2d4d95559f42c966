#pragma once
// A process launcher that records every command it is given. By default it runs "/bin/true" in
// its place, so nothing can change the disk; with real set it runs the command itself.

#include "TestSupport.h"
#include "engine/runner/ProcessLauncher.h"

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace support {

struct RecordingLauncher : tarnhold::ProcessLauncher {
    explicit RecordingLauncher(bool real = false) : real(real) {}
    bool real;
    std::vector<tarnhold::Command> commands;
    // The working folder each command was given, as a path ("" for the caller's own).
    std::vector<std::string> folders;
    std::unique_ptr<tarnhold::Process> startProcess(const tarnhold::Command& command,
                                                    const tarnhold::LaunchOptions& options) override {
        commands.push_back(command);
        folders.push_back(folderOf(options.workingFolder));
        return tarnhold::PlainProcessLauncher().startProcess(real ? command : tarnhold::Command{"/bin/true"},
                                                             options);
    }
    static std::string folderOf(int fd) { return fd < 0 ? std::string() : pathOfDescriptor(fd); }
};

} // namespace support
