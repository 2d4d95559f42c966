#pragma once
// Every message the interface shows: an application-modal alert with the information icon, the
// title "Message", the text and one OK button. Returns when OK is pressed.

#include <QString>
#include <functional>

class QWidget;

namespace tarnhold {

void showMessage(QWidget* parent, const QString& text);

// Tests replace the box with an observer; the release build never sets one.
using MessagePresenter = std::function<void(QWidget* parent, const QString& text)>;
void setMessagePresenterForTesting(MessagePresenter presenter);

} // namespace tarnhold
