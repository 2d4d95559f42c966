#pragma once
// The main window's close request: the window never closes by itself; the panel decides whether
// the process ends.

#include <QObject>

namespace tarnhold {

class WizardPanel;

class MainWindowCloseHandler : public QObject {
    Q_OBJECT
public:
    MainWindowCloseHandler(WizardPanel* panel, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WizardPanel* panel_;
};

} // namespace tarnhold
