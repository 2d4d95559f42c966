#pragma once
// The page contract: a transparent 418 x 331 panel shown in the wizard's page area.

#include "ui/WizardHost.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tarnhold {

class WizardPage : public QWidget {
    Q_OBJECT
public:
    // previous: the page Go Back shows (none disables Go Back); never changed.
    explicit WizardPage(WizardPage* previous);
    WizardPage* previous() const { return previous_; }

    // Called only when the page is shown going forward; sets heading and buttons through the host.
    virtual void enterPage(WizardHost& host) = 0;
    // Called when Continue is pressed; false keeps the page (the page tells the user why itself).
    virtual bool leavePage() { return true; }
    // A new page (the wizard takes ownership), or none: the program ends with status 0.
    virtual WizardPage* nextPage() = 0;

    QSize sizeHint() const final { return {418, 331}; }
    // The nearest enclosing top-level window, or none: the parent of the page's dialogs.
    QWidget* ownerFrame() const;

    // Breaks the label's text into "<html>...<br>...</html>" lines no wider than width pixels.
    static void wrapLabel(QLabel* label, int width);
    // The toggle in a transparent horizontal box, vertically centred, 16 pixels high.
    static QWidget* wrapToggle(QAbstractButton* toggle);

private:
    WizardPage* previous_;
};

} // namespace tarnhold
