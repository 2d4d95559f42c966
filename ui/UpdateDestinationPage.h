#pragma once
// The destination of an update: an existing full game installation, and the tools option.

#include "ui/ExistingDestinationPage.h"

namespace tarnhold {

class UpdateDestinationPage : public ExistingDestinationPage {
    Q_OBJECT
public:
    explicit UpdateDestinationPage(WizardPage* previous);

    void enterPage(WizardHost& host) override;
    std::unique_ptr<InstallPlan> makePlan(const QString& folder) const override;
};

} // namespace tarnhold
