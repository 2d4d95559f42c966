#pragma once
// The last step after a failed installation: Go Back returns to the destination page to try
// again; Close ends the wizard.

#include "ui/ResultPage.h"

namespace tarnhold {

class FailurePage : public ResultPage {
    Q_OBJECT
public:
    // previous: the destination page that started the installation.
    explicit FailurePage(WizardPage* previous);
    void enterPage(WizardHost& host) override;
};

} // namespace tarnhold
