#pragma once
// The last step after an installation without failure: says so, plays the success sound, and
// ends the wizard on Close.

#include "engine/runner/ProcessLauncher.h"
#include "ui/ResultPage.h"

namespace tarnhold {

class SuccessPage : public ResultPage {
    Q_OBJECT
public:
    explicit SuccessPage(WizardPage* previous);
    void enterPage(WizardHost& host) override;

    // Starts the platform's sound player on the catalogue's success sound and leaves it to play;
    // a player that cannot be started is only printed.
    static void playSuccessSound();
    // Tests observe the player's command here; none restores the real launcher.
    static void setSoundLauncherForTesting(ProcessLauncher* launcher);
};

} // namespace tarnhold
