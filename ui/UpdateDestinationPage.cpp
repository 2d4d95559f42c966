/*
 * Lays out the update's destination page with a tools choice between the chooser and the labels,
 * and turns the folder and that choice into an update plan.
 */
#include "ui/UpdateDestinationPage.h"

#include "engine/base/Paths.h"

#include <QCheckBox>

namespace tarnhold {

UpdateDestinationPage::UpdateDestinationPage(WizardPage* previous)
    : ExistingDestinationPage(previous, "Installing the Tarnhold II 1.8.4 update requires ",
                              "update Tarnhold II") {}

void UpdateDestinationPage::enterPage(WizardHost& host) {
    beginContent(host, "Select the Tarnhold II folder to be updated to version 1.8.4.", {9, 0, 400, 50});
    addChooser(host, {0, 62, 350, 48});
    addToolsOptions();
    addSpaceLabel({9, 219, 415, 50});
    addSummaryLabel({9, 259, 415, 50});
}

std::unique_ptr<InstallPlan> UpdateDestinationPage::makePlan(const QString& folder) const {
    // The box is read when the plan is made, so a later click does not change a plan already
    // built.
    return std::make_unique<InstallPlan>(kUpdateInstallation, paths::absolute(folder.toStdString()),
                                         toolsOption()->isChecked());
}

} // namespace tarnhold
