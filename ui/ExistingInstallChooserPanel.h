#pragma once
// The chooser of the update and tools pages: only a full game installation on a writable volume
// is taken, and each one taken enables the wizard's Continue and is told to the listener.

#include "ui/FolderChooserPanel.h"

#include <vector>

namespace tarnhold {

class WizardHost;

class FolderChosenListener {
public:
    virtual ~FolderChosenListener() = default;
    // An accepted folder, before the chooser takes it: the chooser's folder() is still the old one.
    virtual void folderChosen(const QString& folder) = 0;
};

class ExistingInstallChooserPanel : public FolderChooserPanel {
    Q_OBJECT
public:
    // An empty chooser; listener may be none and must outlive the panel.
    ExistingInstallChooserPanel(WizardHost& host, FolderChosenListener* listener);

    bool acceptFolder(const QString& folder) override;

    // The places searched for a default installation, in order (the home prefix only when the
    // process has a home folder).
    static std::vector<QString> candidateFolders();

private:
    WizardHost& host_;
    FolderChosenListener* listener_;
};

} // namespace tarnhold
