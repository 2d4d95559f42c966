#pragma once
// What the three destination pages share: the space and summary sentences, the plan of the chosen
// folder, the escalation question at Continue and the progress page that follows.

#include "engine/plan/InstallPlan.h"
#include "ui/WizardPage.h"

#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace tarnhold {

class DestinationPage : public WizardPage {
    Q_OBJECT
public:
    // A new progress page with the plan of the chooser's folder built anew; none without a folder.
    WizardPage* nextPage() override;

    // A new plan of this page's kind for the folder (an absolute path).
    virtual std::unique_ptr<InstallPlan> makePlan(const QString& folder) const = 0;
    // The space sentence of the plan for the chooser's folder ("/tmp" standing in when none is set).
    void refreshSpaceText();
    // The summary sentence of the folder; empty without one.
    void refreshSummary(const std::optional<QString>& folder);

    // The chooser's folder as an absolute path, or none.
    virtual std::optional<QString> chosenFolder() const = 0;
    QLabel* spaceLabel() const { return spaceLabel_; }
    QLabel* summaryLabel() const { return summaryLabel_; }
    QCheckBox* toolsOption() const { return toolsOption_; }

protected:
    DestinationPage(WizardPage* previous, QString spacePrefix, QString action);

    // Heading, Continue text and the introduction label.
    void beginContent(WizardHost& host, const QString& introduction, const QRect& bounds);
    // The options label and the tools check box at their fixed places; a click refreshes the space.
    void addToolsOptions();
    void addSpaceLabel(const QRect& bounds);
    void addSummaryLabel(const QRect& bounds);
    // Continue's last checks: true when the plan needs no escalation or the rights were granted.
    bool escalationGranted(const QString& folder) const;

private:
    void toolsOptionClicked();

    QString spacePrefix_;
    QString action_;
    QLabel* spaceLabel_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QCheckBox* toolsOption_ = nullptr;
};

} // namespace tarnhold
