#pragma once
// The destination of the map-making tools alone: an existing full game installation.

#include "ui/ExistingDestinationPage.h"

namespace tarnhold {

class MapToolsDestinationPage : public ExistingDestinationPage {
    Q_OBJECT
public:
    explicit MapToolsDestinationPage(WizardPage* previous);

    void enterPage(WizardHost& host) override;
    std::unique_ptr<InstallPlan> makePlan(const QString& folder) const override;
};

} // namespace tarnhold
