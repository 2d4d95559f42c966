#pragma once
// What the two result pages share: a picture, a title and a text, stacked from the top and centred.

#include "ui/WizardPage.h"

class QLabel;

namespace tarnhold {

class ResultPage : public WizardPage {
    Q_OBJECT
public:
    // Both end the wizard: Close (Continue) leads nowhere.
    WizardPage* nextPage() override { return nullptr; }

protected:
    // text: in its font and broken into lines where the page wants that; textLeft: its left border.
    ResultPage(WizardPage* previous, int pictureSlot, const QString& title, QLabel* text, int textLeft);
};

} // namespace tarnhold
