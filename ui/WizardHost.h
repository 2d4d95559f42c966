#pragma once
// What a wizard page may ask of the wizard window. Implemented by WizardPanel.

#include <QString>

namespace tarnhold {

class WizardHost {
public:
    virtual ~WizardHost() = default;
    virtual void setContinueText(const QString& text) = 0;
    virtual void setContinueEnabled(bool enabled) = 0;
    // Continue as the window's default button (Return presses it); nothing while not in a window.
    virtual void setContinueDefault(bool isDefault) = 0;
    virtual void setHeading(const QString& text) = 0;
    // Also enables or disables the Quit item of the application menu.
    virtual void setQuitAllowed(bool allowed) = 0;
    // Presses Continue on the event thread and returns when that has finished; any thread.
    virtual void advance() = 0;
};

} // namespace tarnhold
