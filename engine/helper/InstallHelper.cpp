#include "engine/helper/InstallHelper.h"

#include "engine/base/Errors.h"
#include "engine/base/NativeLibrary.h"
#include "engine/base/Paths.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/extract/RemoveOnSignal.h"
#include "engine/helper/StepListCodec.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/MonitorPollTask.h"
#include "platform/PrivilegedExec.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace tarnhold {

namespace {
// A failed write of the status stream, told apart from the errors of the steps themselves.
class StatusWriteFailure : public IoError {
public:
    explicit StatusWriteFailure(const std::exception& cause)
        : IoError("Writing the status stream failed", cause) {}
};

int32_t clampToStream(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One message as one unit under the helper's lock.
template <typename Write> void sendUnderLock(std::mutex& lock, Write write) {
    std::lock_guard<std::mutex> guard(lock);
    try {
        write();
    } catch (const IoError& e) {
        throw StatusWriteFailure(e);
    }
}
} // namespace

std::unique_ptr<Process> InstallHelper::startHelper(const StepList& steps) {
    try {
        bool escalate = false;
        for (const auto& step : steps) {
            if (step->needsEscalation()) {
                escalate = true;
                break;
            }
        }
        Command command = {executablePath(), "-helper"};
        std::unique_ptr<Process> process;
        if (escalate) {
            process = PrivilegedExec::exec(command);
            if (!process)
                throw IoError("The helper could not be started with administrator rights");
        } else {
            process = CommandRunner::plainLauncher()->startProcess(command);
        }
        // The input stays open: the helper reads exactly one list and does not wait for its end.
        StepListCodec::write(steps, process->outputStream());
        return process;
    } catch (const std::exception& e) {
        printTrace(e);
        return nullptr;
    }
}

void InstallHelper::helperMain() {
    try {
        // An extraction's temporary zip is as large as the payload: ended by a signal, the helper
        // removes it first.
        removeonsignal::installHandlers();
        loadLibrary(NATIVE_LIBRARY);
        FdInputStream in(0);
        StepList steps = StepListCodec::read(in);
        FdOutputStream out(1);
        InstallHelper helper(std::move(steps), out);
        helper.run();
    } catch (...) {
        printCurrentException();
        std::cerr.flush();
        // At once: a timer thread still polling ends with the process.
        std::_Exit(255);
    }
}

InstallHelper::InstallHelper(StepList steps, OutputStream& out)
    : stepList_(std::move(steps)), statusOut_(out) {
    for (const auto& step : stepList_) {
        auto monitor = step->createMonitor(*this);
        if (monitor) {
            totalWeight_ += monitor->weight();
            monitors_[step.get()] = std::move(monitor);
        } else {
            totalWeight_ += 1;
        }
    }
}

int32_t InstallHelper::weightOf(const InstallStep& step) const {
    auto it = monitors_.find(&step);
    return it == monitors_.end() ? 1 : it->second->weight();
}

void InstallHelper::sendTitleFor(const InstallStep& step) {
    if (dynamic_cast<const CopyFilesStep*>(&step)) {
        sendTitle("Installing Tarnhold II from CD");
    } else if (auto* extract = dynamic_cast<const ExtractArchiveStep*>(&step)) {
        sendTitle(paths::endsWith(extract->archivePath(), "tools.zip.7z") ? "Installing Mapmaking Tools"
                                                                          : "Installing 1.8.4 Update");
    }
}

void InstallHelper::run() {
    try {
        sendInteger(status::kMaximum, clampToStream(totalWeight_));
        auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
        for (const auto& step : stepList_) {
            step->addListener(this);
            int32_t weight = weightOf(*step);
            sendTitleFor(*step);
            auto it = monitors_.find(step.get());
            ProgressMonitor* monitor = it == monitors_.end() ? nullptr : it->second.get();
            {
                std::unique_ptr<Timer> timer;
                if (monitor) {
                    timer = std::make_unique<Timer>();
                    MonitorPollTask::start(*timer, *monitor);
                }
                step->execute(*runner); // an error here ends the helper (helperMain)
                if (monitor) {
                    monitor->setFinished(true);
                    timer->cancel(); // waits for a poll that is already running
                }
            }
            int64_t done;
            {
                std::lock_guard<std::mutex> guard(lock_);
                done = doneWeight_ += weight;
            }
            sendProgress(clampToStream(done));
            report("message", "Verifying...");
            bool ok = false;
            try {
                ok = step->verify();
            } catch (const std::exception& e) {
                printTrace(e);
            }
            if (!ok) {
                sendTag(status::kFailed);
                break;
            }
        }
        sendTag(status::kEnd);
        try {
            statusOut_.close();
        } catch (const IoError& e) {
            throw StatusWriteFailure(e);
        }
    } catch (const StatusWriteFailure& e) {
        // The reader is gone: stop without "$".
        printTrace(e);
    }
}

void InstallHelper::report(const std::string& key, const std::string& text) {
    try {
        if (key == "message")
            sendText(status::kMessage, text);
        else if (key == "debug")
            sendText(status::kDebug, text);
    } catch (const StatusWriteFailure&) {
        // A lost status text does not stop the step.
    }
}

void InstallHelper::progressed(int32_t units) {
    std::lock_guard<std::mutex> guard(lock_);
    try {
        statusOut_.writeInteger(status::kProgress, clampToStream(doneWeight_ + units));
    } catch (const IoError&) {
        // A lost progress value does not stop the step.
    }
}

void InstallHelper::sendTitle(const std::string& text) {
    sendText(status::kTitle, text);
}

void InstallHelper::sendProgress(int32_t value) {
    sendInteger(status::kProgress, value);
}

void InstallHelper::sendInteger(uint8_t tag, int32_t value) {
    sendUnderLock(lock_, [&] { statusOut_.writeInteger(tag, value); });
}

void InstallHelper::sendTag(uint8_t tag) {
    sendUnderLock(lock_, [&] { statusOut_.writeTag(tag); });
}

void InstallHelper::sendText(uint8_t tag, const std::string& text) {
    sendUnderLock(lock_, [&] { statusOut_.writeText(tag, text); });
}

} // namespace tarnhold
