#include "ui/SuccessPage.h"

#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/resources/InstallerResources.h"
#include "ui/EventThread.h"

#include <QLabel>

#include <iostream>
#include <thread>

namespace tarnhold {

namespace {

ProcessLauncher* soundLauncher = nullptr;

QLabel* successText() {
    auto* label = new QLabel(QStringLiteral("The software was sucessfully installed."));
    label->setFont(InstallerResources::font(InstallerResources::PLAIN, 13));
    return label;
}

} // namespace

SuccessPage::SuccessPage(WizardPage* previous)
    : ResultPage(previous, InstallerResources::SUCCESS_PICTURE, QStringLiteral("Install Succeeded"),
                 successText(), 0) {}

void SuccessPage::enterPage(WizardHost& host) {
    host.setHeading(QStringLiteral("Installation completed successfully"));
    host.setContinueText(QStringLiteral("Close"));
    host.setContinueDefault(true);
    // Queued, so the sound starts once the switch to this page has finished.
    eventThread::post(&SuccessPage::playSuccessSound);
}

void SuccessPage::setSoundLauncherForTesting(ProcessLauncher* launcher) {
    soundLauncher = launcher;
}

void SuccessPage::playSuccessSound() {
    PlainProcessLauncher plain;
    ProcessLauncher& launcher = soundLauncher ? *soundLauncher : plain;
    const std::string file = paths::absolute(InstallerResources::successSound().file);
    try {
        std::shared_ptr<Process> player =
            launcher.startProcess({compat::tools::kAfplay, file}, LaunchOptions{.discardStreams = true});
        // Nobody waits for the sound; this only collects the player's exit so no zombie is left.
        std::thread([player] {
            try {
                player->waitForExit();
            } catch (...) {
            }
        }).detach();
    } catch (const std::exception& e) {
        // One line: a missing player is common on this platform and says nothing about the install.
        const auto* error = dynamic_cast<const Error*>(&e);
        std::cerr << (std::string(error ? error->kind() : "Error") + ": " + e.what() + "\n") << std::flush;
    }
}

} // namespace tarnhold
