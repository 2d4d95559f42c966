#pragma once
// Test doubles shared by the file step tests: a launcher that records every command, and a
// listener that records every report.

#include "RecordingLauncher.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/InstallStep.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace filesteps {

using tarnhold::Command;

using RecordingLauncher = support::RecordingLauncher;

struct Runner {
    explicit Runner(bool real = false)
        : launcher(std::make_shared<RecordingLauncher>(real)),
          runner(tarnhold::CommandRunner::forLauncher(launcher)) {}
    std::vector<Command>& commands() { return launcher->commands; }
    std::vector<std::string>& folders() { return launcher->folders; }
    std::shared_ptr<RecordingLauncher> launcher;
    std::unique_ptr<tarnhold::CommandRunner> runner;
};

using Report = std::pair<std::string, std::string>;

struct ReportRecorder : tarnhold::StepListener {
    std::vector<Report> reports;
    void report(const std::string& key, const std::string& text) override { reports.emplace_back(key, text); }
    std::vector<std::string> texts(const std::string& key) const {
        std::vector<std::string> out;
        for (const auto& [k, t] : reports)
            if (k == key)
                out.push_back(t);
        return out;
    }
};

} // namespace filesteps
