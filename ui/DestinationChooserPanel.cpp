/*
 * Leaves the verdict to the page, and hands the summary the folder directly because the chooser
 * has not adopted it yet.
 */
#include "ui/DestinationChooserPanel.h"

#include "ui/CdDestinationPage.h"

namespace tarnhold {

DestinationChooserPanel::DestinationChooserPanel(CdDestinationPage& page) : page_(page) {}

bool DestinationChooserPanel::acceptFolder(const QString& folder) {
    if (!page_.validateFolder(folder))
        return false;
    page_.refreshSummary(folder);
    return true;
}

} // namespace tarnhold
