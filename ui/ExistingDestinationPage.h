#pragma once
// The destination pages that work on an existing game folder (update, tools only): a chooser that
// presets a found installation, and Continue only with a full installation.

#include "ui/DestinationPage.h"
#include "ui/ExistingInstallChooserPanel.h"

namespace tarnhold {

class ExistingDestinationPage : public DestinationPage, public FolderChosenListener {
    Q_OBJECT
public:
    bool leavePage() override;
    std::optional<QString> chosenFolder() const override;
    // Each folder the chooser accepts, before it shows it.
    void folderChosen(const QString& folder) override;

    ExistingInstallChooserPanel* chooser() const { return chooser_; }

protected:
    using DestinationPage::DestinationPage;
    // May disable Continue when no installation is found.
    void addChooser(WizardHost& host, const QRect& bounds);

private:
    ExistingInstallChooserPanel* chooser_ = nullptr;
};

} // namespace tarnhold
