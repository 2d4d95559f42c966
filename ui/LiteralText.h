#pragma once
// Texts that carry names the user chose (folder names, paths, the helper's messages) are shown as
// they are: Qt would otherwise read markup in them wherever it guesses the format.

#include <QString>

namespace tarnhold {

// The text for a tooltip that shows it literally: unchanged where Qt shows it as plain text, else as
// escaped rich text.
QString literalToolTip(const QString& text);

// A name on one line: a line end becomes the return symbol and any other control character (a tab)
// a space, so a label never breaks the name into lines nor measures it as several.
QString oneLineName(const QString& name);

// A name set into a sentence as isolated text (first-strong isolate ... pop), so that a
// right-to-left name does not carry the sentence's quotes and full stop along with it.
QString isolated(const QString& name);

} // namespace tarnhold
