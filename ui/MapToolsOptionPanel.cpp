/*
 * Builds a group box whose single check box goes through wrapToggle into a centring layout.
 */
#include "ui/MapToolsOptionPanel.h"

#include "ui/CenterLayout.h"
#include "ui/WizardPage.h"

#include <QCheckBox>

namespace tarnhold {

MapToolsOptionPanel::MapToolsOptionPanel()
    : checkBox_(new QCheckBox("Install Map Making Tools and Documentation")) {
    setAutoFillBackground(false);
    checkBox_->setAttribute(Qt::WA_MacSmallSize);
    checkBox_->setAutoFillBackground(false);
    // A box the user never touches counts as a yes to the tools.
    checkBox_->setChecked(true);
    auto* layout = new CenterLayout;
    layout->addWidget(WizardPage::wrapToggle(checkBox_));
    setLayout(layout);
}

} // namespace tarnhold
