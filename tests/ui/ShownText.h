#pragma once
// What a label or a tooltip shows a person: its text read the way Qt reads it, as markup where Qt
// takes it for rich text, otherwise as it stands.

#include <QLabel>
#include <QTextDocument>

namespace uitest {

inline QString shownText(const QString& text, Qt::TextFormat format) {
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel* label) {
    return shownText(label->text(), label->textFormat());
}

// Tooltips have no format of their own: Qt guesses.
inline QString shownToolTip(const QWidget* widget) {
    return shownText(widget->toolTip(), Qt::AutoText);
}

} // namespace uitest
