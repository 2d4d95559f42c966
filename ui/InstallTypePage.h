#pragma once
// The second page: the kind of installation, preselected by whether a game disc is mounted, with
// the disc checked again when the disc installation is chosen at Continue.

#include "ui/WizardPage.h"

#include <optional>
#include <string>

class QRadioButton;

namespace tarnhold {

class InstallTypePage : public WizardPage {
    Q_OBJECT
public:
    explicit InstallTypePage(WizardPage* previous);

    // Builds the choices; sets no heading, so the welcome heading stays.
    void enterPage(WizardHost& host) override;
    // With the disc choice, only while a game disc is found (the remembered one first).
    bool leavePage() override;
    WizardPage* nextPage() override;

    QRadioButton* discChoice() const { return discChoice_; }
    // None when the tools are not offered.
    QRadioButton* toolsChoice() const { return toolsChoice_; }
    // The disc of the last successful disc check; kept across going back and forth.
    const std::optional<std::string>& cdVolume() const { return cdVolume_; }

private:
    QRadioButton* discChoice_ = nullptr;
    QRadioButton* toolsChoice_ = nullptr;
    std::optional<std::string> cdVolume_;
};

} // namespace tarnhold
