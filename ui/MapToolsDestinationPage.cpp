/*
 * Lays out a destination page that has no tools check box and turns the chosen folder into a
 * tools-only plan.
 */
#include "ui/MapToolsDestinationPage.h"

#include "engine/base/Paths.h"

namespace tarnhold {

MapToolsDestinationPage::MapToolsDestinationPage(WizardPage* previous)
    : ExistingDestinationPage(previous, "Installing Map Making Tools update requires ",
                              "install Tarnhold II Map Making Tools") {}

void MapToolsDestinationPage::enterPage(WizardHost& host) {
    beginContent(host, "Select the Tarnhold II folder where to install the Map Making Tools.",
                 {9, 20, 400, 50});
    addChooser(host, {0, 102, 350, 48});
    // Without a check box the sentence set here never changes.
    addSpaceLabel({9, 159, 415, 50});
    addSummaryLabel({9, 199, 415, 50});
}

std::unique_ptr<InstallPlan> MapToolsDestinationPage::makePlan(const QString& folder) const {
    // The last argument is the one the update page fills from its tools check box; with no box
    // here it is fixed to true.
    return std::make_unique<InstallPlan>(kToolsOnly, paths::absolute(folder.toStdString()), true);
}

} // namespace tarnhold
