#include "ui/DestinationPage.h"

#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/resources/InstallerResources.h"
#include "ui/InstallProgressPage.h"
#include "ui/InstallerApplication.h"
#include "ui/MapToolsOptionPanel.h"

#include <QCheckBox>
#include <QLabel>

#include <cstdlib>
#include <memory>

namespace tarnhold {

namespace {
// The folder by its real path, the user's own links on the way followed here, with the user's
// rights: the helper, which may run as root, then never has to follow a link in the user's home,
// where it follows none. A folder that cannot be resolved is handed on as chosen.
QString realFolder(const QString& folder) {
    const std::string path = paths::absolute(folder.toStdString());
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? QString::fromStdString(resolved.get()) : folder;
}

QLabel* addLabel(QWidget* page, const QString& text, const QRect& bounds) {
    auto* label = new QLabel(text, page);
    label->setGeometry(bounds);
    return label;
}

QFont plain13() {
    return InstallerResources::font(InstallerResources::PLAIN, 13);
}
} // namespace

DestinationPage::DestinationPage(WizardPage* previous, QString spacePrefix, QString action)
    : WizardPage(previous), spacePrefix_(std::move(spacePrefix)), action_(std::move(action)) {}

void DestinationPage::beginContent(WizardHost& host, const QString& introduction, const QRect& bounds) {
    host.setHeading("Select a Destination");
    host.setContinueText("Install");
    auto* label = addLabel(this, introduction, bounds);
    label->setFont(plain13());
    // Meant as one line in the original font; the substitute fonts of this platform run wider, so
    // the label breaks its text inside its bounds rather than cut it off.
    label->setWordWrap(true);
}

void DestinationPage::addToolsOptions() {
    auto* panel = new MapToolsOptionPanel;
    toolsOption_ = panel->checkBox();
    addLabel(this, "Select installation options:", {9, 104, 400, 50})->setFont(plain13());
    panel->setParent(this);
    panel->setGeometry(39, 153, 325, 64);
    connect(toolsOption_, &QCheckBox::clicked, this, &DestinationPage::toolsOptionClicked);
}

void DestinationPage::addSpaceLabel(const QRect& bounds) {
    spaceLabel_ = addLabel(this, QString(), bounds);
    refreshSpaceText();
}

void DestinationPage::addSummaryLabel(const QRect& bounds) {
    summaryLabel_ = addLabel(this, QString(), bounds);
    summaryLabel_->setFont(plain13());
    refreshSummary(chosenFolder());
}

void DestinationPage::refreshSpaceText() {
    // Without a folder a plan for "/tmp" stands in: the sizes do not depend on the folder.
    const QString folder = chosenFolder().value_or("/tmp");
    const std::string space = makePlan(folder)->requiredSpaceText();
    spaceLabel_->setText(spacePrefix_ + QString::fromStdString(space) + " of space.");
    wrapLabel(spaceLabel_, 400);
}

void DestinationPage::toolsOptionClicked() {
    // A disc plan cannot be built once the disc is gone: the old sentence stays, and Continue
    // reports the missing disc.
    try {
        refreshSpaceText();
    } catch (const std::exception& e) {
        printTrace(e);
    }
}

void DestinationPage::refreshSummary(const std::optional<QString>& folder) {
    if (!folder) {
        summaryLabel_->setText(QString());
        return;
    }
    summaryLabel_->setText(InstallerApplication::choiceSummary(*folder, action_));
    wrapLabel(summaryLabel_, 400);
}

bool DestinationPage::escalationGranted(const QString& folder) const {
    if (!makePlan(folder)->needsEscalation())
        return true;
    return InstallerApplication::requestAdminRights();
}

WizardPage* DestinationPage::nextPage() {
    const std::optional<QString> folder = chosenFolder();
    if (!folder)
        return nullptr;
    // The pages go on showing the folder as chosen; only the plan names it by its real path.
    std::unique_ptr<InstallPlan> plan = makePlan(realFolder(*folder));
    // The progress page takes the step list at once; the plan itself is not kept.
    return new InstallProgressPage(this, *plan);
}

} // namespace tarnhold
