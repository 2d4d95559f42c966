/*
 * Sets up the page for installing from the disc and decides whether the wizard may go on. The
 * chosen folder is the parent: plan and folder test both append "/Tarnhold II" to it.
 * validateFolder serves the chooser when a folder is picked and leavePage at Continue, so the
 * preset, which skips the first test, still meets the second.
 */
#include "ui/CdDestinationPage.h"

#include "engine/base/Paths.h"
#include "engine/plan/GameDiscLocator.h"
#include "ui/DestinationChooserPanel.h"
#include "ui/MessageBox.h"

#include <QCheckBox>

namespace tarnhold {

CdDestinationPage::CdDestinationPage(WizardPage* previous, const QString& cdVolume)
    : DestinationPage(previous, "Installing Tarnhold II 1.8.4 requires ", "install Tarnhold II"),
      cdVolume_(cdVolume) {}

void CdDestinationPage::enterPage(WizardHost& host) {
    beginContent(host, "Select the folder where you wish to install Tarnhold II.", {9, 0, 400, 50});
    // The order matters: the space label builds a plan, which reads the tools check box, and both
    // labels ask chosenFolder(), which needs the chooser.
    chooser_ = new DestinationChooserPanel(*this);
    chooser_->setParent(this);
    chooser_->setGeometry(0, 62, 350, 48);
    // The preset is taken as it stands; Continue tests it.
    chooser_->setFolder(QString("/Applications"));
    addToolsOptions();
    addSpaceLabel({9, 219, 415, 50});
    addSummaryLabel({9, 259, 415, 50});
}

std::optional<QString> CdDestinationPage::chosenFolder() const {
    if (!chooser_)
        return std::nullopt;
    return chooser_->folder();
}

std::unique_ptr<InstallPlan> CdDestinationPage::makePlan(const QString& folder) const {
    // With "/Applications" the plan's target is "/Applications/Tarnhold II".
    auto plan = std::make_unique<InstallPlan>(
        kInstallFromDisc, paths::absolute(folder.toStdString()) + "/Tarnhold II", toolsOption()->isChecked());
    plan->setCdVolume(cdVolume_.toStdString());
    return plan;
}

bool CdDestinationPage::validateFolder(const QString& folder) {
    const std::string path = paths::absolute(folder.toStdString());
    if (refuseReadOnlyVolume(ownerFrame(), path))
        return false;
    if (paths::exists(path + "/Tarnhold II")) {
        showMessage(ownerFrame(), "A \"Tarnhold II\" folder already exists at that location.");
        return false;
    }
    return true;
}

bool CdDestinationPage::leavePage() {
    // The disc is tested first, because the plan that escalationGranted builds needs it. A missing
    // folder or one that does not exist stops Continue without a message.
    if (!GameDiscLocator::isGameDisc(cdVolume_.toStdString())) {
        showMessage(ownerFrame(), "Please re-insert the Tarnhold II CD and do not remove it\n"
                                  "until the install has finished.");
        return false;
    }
    const std::optional<QString> folder = chosenFolder();
    if (!folder || !paths::isFolder(paths::absolute(folder->toStdString())))
        return false;
    if (!validateFolder(*folder))
        return false;
    return escalationGranted(*folder);
}

} // namespace tarnhold
