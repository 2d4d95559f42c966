/*
 * Offers the kinds of installation as radio buttons and picks the next page from the one checked.
 * enterPage builds the buttons and must run before leavePage and nextPage, which read them.
 * leavePage lets the disc choice through only when a disc is found and keeps its volume for
 * nextPage to hand on.
 */
#include "ui/InstallTypePage.h"

#include "engine/plan/GameDiscLocator.h"
#include "engine/resources/InstallerResources.h"
#include "ui/CdDestinationPage.h"
#include "ui/MapToolsDestinationPage.h"
#include "ui/MessageBox.h"
#include "ui/UpdateDestinationPage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace tarnhold {

InstallTypePage::InstallTypePage(WizardPage* previous) : WizardPage(previous) {}

void InstallTypePage::enterPage(WizardHost&) {
    // Decides just the preselection: the disc when one is found, otherwise the upgrade. leavePage
    // looks again, since a disc may come or go meanwhile.
    const bool discFound = GameDiscLocator().found();
    // Radio buttons on their own exclude only siblings; the group keeps them exclusive whatever
    // parents they end up with.
    auto* group = new QButtonGroup(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 0, 0, 0);
    grid->setSpacing(0);

    int row = 0;
    auto addChoice = [&](const char* text, bool selected) {
        auto* choice = new QRadioButton(QString::fromUtf8(text));
        choice->setChecked(selected);
        choice->setAutoFillBackground(false);
        group->addButton(choice);
        grid->addWidget(wrapToggle(choice), row, 0);
        grid->setRowStretch(row++, 1);
        return choice;
    };
    discChoice_ = addChoice("Install Tarnhold II 1.8.4 From CD", discFound);
    addChoice("Upgrade existing Tarnhold II installation to version 1.8.4", !discFound);
    if (InstallerResources::hasToolsArchive())
        toolsChoice_ = addChoice("Install Tarnhold II Map Making Tools Only", false);
    // Each row keeps a third of the page when only two choices are offered.
    while (row < 3) {
        // With two choices row is 2 here, so one empty widget fills the last row.
        grid->addWidget(new QWidget, row, 0);
        grid->setRowStretch(row++, 1);
    }
}

bool InstallTypePage::leavePage() {
    if (!discChoice_->isChecked())
        return true;
    GameDiscLocator locator(cdVolume_);
    if (locator.found()) {
        cdVolume_ = locator.volume();
        return true;
    }
    showMessage(ownerFrame(), QStringLiteral("Please insert a Tarnhold II CD."));
    return false;
}

WizardPage* InstallTypePage::nextPage() {
    if (discChoice_->isChecked())
        return new CdDestinationPage(this, QString::fromStdString(cdVolume_.value_or("")));
    // toolsChoice_ stays null without a tools archive; the upgrade is what remains when neither
    // test holds.
    if (toolsChoice_ && toolsChoice_->isChecked())
        return new MapToolsDestinationPage(this);
    return new UpdateDestinationPage(this);
}

} // namespace tarnhold
