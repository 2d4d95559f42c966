#pragma once
// The destination of an installation from the game disc: a parent folder (preset "/Applications")
// that receives a new "Tarnhold II" folder, and the tools option.

#include "ui/DestinationPage.h"

namespace tarnhold {

class DestinationChooserPanel;

class CdDestinationPage : public DestinationPage {
    Q_OBJECT
public:
    // cdVolume: the game disc that the installation-type page found.
    CdDestinationPage(WizardPage* previous, const QString& cdVolume);

    void enterPage(WizardHost& host) override;
    // The disc, then the folder, then administrator rights when the plan needs them.
    bool leavePage() override;
    std::unique_ptr<InstallPlan> makePlan(const QString& folder) const override;
    std::optional<QString> chosenFolder() const override;

    // True, or false after telling the user why the folder cannot take the game.
    bool validateFolder(const QString& folder);

    DestinationChooserPanel* chooser() const { return chooser_; }

private:
    QString cdVolume_;
    DestinationChooserPanel* chooser_ = nullptr;
};

} // namespace tarnhold
