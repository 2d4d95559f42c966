#pragma once
// Texts that carry names the user chose (folder names, paths, the helper's messages) are shown as
// they are: Qt would otherwise read markup in them wherever it guesses the format.

#include <QString>

namespace tarnhold {

// The text for a tooltip that shows it literally: unchanged where Qt shows it as plain text, else as
// escaped rich text.
QString literalToolTip(const QString& text);

} // namespace tarnhold
