#pragma once
// The first page: the welcome picture and the window's welcome heading.

#include "ui/WizardPage.h"

namespace tarnhold {

class WelcomePage : public WizardPage {
    Q_OBJECT
public:
    explicit WelcomePage(WizardPage* previous = nullptr);

    void enterPage(WizardHost& host) override;
    // A new installation-type page each time, so its disc search runs afresh.
    WizardPage* nextPage() override;
};

} // namespace tarnhold
