#include "ui/ExistingDestinationPage.h"

#include "engine/base/Paths.h"

namespace tarnhold {

void ExistingDestinationPage::addChooser(WizardHost& host, const QRect& bounds) {
    chooser_ = ExistingInstallChooserPanel::forExistingInstallation(host, this);
    chooser_->setParent(this);
    chooser_->setGeometry(bounds);
}

std::optional<QString> ExistingDestinationPage::chosenFolder() const {
    if (!chooser_)
        return std::nullopt;
    return chooser_->folder();
}

void ExistingDestinationPage::folderChosen(const QString& folder) {
    refreshSummary(folder);
}

bool ExistingDestinationPage::leavePage() {
    // The chooser tested picked folders; a preset one on a read-only volume is not refused here.
    const std::optional<QString> folder = chosenFolder();
    if (!folder || !InstallPlan::isFullInstall(paths::absolute(folder->toStdString())))
        return false;
    return escalationGranted(*folder);
}

} // namespace tarnhold
