#pragma once
// The disc page's folder chooser: a picked or dropped folder must be able to take a new
// "Tarnhold II" folder.

#include "ui/FolderChooserPanel.h"

namespace tarnhold {

class CdDestinationPage;

class DestinationChooserPanel : public FolderChooserPanel {
    Q_OBJECT
public:
    explicit DestinationChooserPanel(CdDestinationPage& page);
    // The page's folder test; a folder that passes shows in the summary before the chooser adopts it.
    bool acceptFolder(const QString& folder) override;

private:
    CdDestinationPage& page_;
};

} // namespace tarnhold
