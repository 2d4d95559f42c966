/*
 * Takes or refuses a folder as the place of an existing game installation, and builds a panel
 * preset to one found in the usual places. A folder the user picks reaches acceptFolder through
 * the base class, which stores it when the answer is true; a refused one leaves the earlier folder
 * and the Continue state as they were. The preset bypasses acceptFolder and sets both directly.
 */
#include "ui/ExistingInstallChooserPanel.h"

#include "engine/base/Paths.h"
#include "engine/plan/InstallPlan.h"
#include "ui/MessageBox.h"
#include "ui/WizardHost.h"

#include <cstdlib>

namespace tarnhold {

ExistingInstallChooserPanel::ExistingInstallChooserPanel(WizardHost& host, FolderChosenListener* listener)
    : host_(host), listener_(listener) {}

bool ExistingInstallChooserPanel::acceptFolder(const QString& folder) {
    const std::string path = paths::absolute(folder.toStdString());
    // Tested before the install status, so a folder failing both tests brings up one message, the
    // read-only one.
    if (refuseReadOnlyVolume(ownerFrame(), path))
        return false;
    switch (InstallPlan::installStatus(path, true)) {
    case 0:
        host_.setContinueEnabled(true);
        if (listener_)
            listener_->folderChosen(folder);
        return true;
    case 1:
        showMessage(ownerFrame(), QStringLiteral("The selected folder is not a full Tarnhold II install."));
        return false;
    default:
        showMessage(ownerFrame(), QStringLiteral("You must select an existing Tarnhold II folder."));
        return false;
    }
}

// Builds every mix of prefix, base and suffix, the prefix varying slowest: 2 bases times 4
// suffixes give 8 paths, or 16 with a home folder. Places under the root thus come before those
// under home.
std::vector<QString> ExistingInstallChooserPanel::candidateFolders() {
    std::vector<QString> prefixes{QString()};
    const char* home = std::getenv("HOME");
    if (home && *home)
        prefixes.push_back(QString::fromUtf8(home));
    const QString bases[] = {QStringLiteral("/Applications/Tarnhold II"),
                             QStringLiteral("/Games/Tarnhold II")};
    const QString suffixes[] = {QString(), QStringLiteral(" \u0192"), QStringLiteral(": Skaldrune"),
                                QStringLiteral(" - Skaldrune")};
    std::vector<QString> candidates;
    for (const QString& prefix : prefixes)
        for (const QString& base : bases)
            for (const QString& suffix : suffixes)
                candidates.push_back(prefix + base + suffix);
    return candidates;
}

ExistingInstallChooserPanel* FolderChooserPanel::forExistingInstallation(WizardHost& host,
                                                                         FolderChosenListener* listener) {
    auto* panel = new ExistingInstallChooserPanel(host, listener);
    std::optional<QString> found;
    for (const QString& candidate : ExistingInstallChooserPanel::candidateFolders()) {
        // The search stops at the first hit, so the order of candidateFolders decides between
        // several installations.
        if (InstallPlan::isFullInstall(candidate.toStdString())) {
            found = candidate;
            break;
        }
    }
    // A preset is taken as it is: no read-only test, no message, no listener.
    panel->setFolder(found);
    host.setContinueEnabled(found.has_value());
    return panel;
}

} // namespace tarnhold
