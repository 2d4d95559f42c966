#include "ui/LiteralText.h"

#include <QTextDocument>

namespace tarnhold {

QString literalToolTip(const QString& text) {
    // A tooltip has no format of its own: Qt guesses, and "/a/<b>x" would come out bold.
    if (!Qt::mightBeRichText(text))
        return text;
    return "<p style=\"white-space:pre\">" + text.toHtmlEscaped() + "</p>";
}

QString oneLineName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // A line end shows as the return symbol (the control pictures are missing from the usual
        // desktop fonts); any other control character, a tab among them, as a space.
        if (u == u'\n' || u == u'\r' || u == 0x0b || u == 0x0c || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QChar(u'\u23ce');
        else if (c.category() == QChar::Other_Control)
            c = QChar(u' ');
    }
    return out;
}

QString isolated(const QString& name) {
    return QChar(u'\u2068') + name + QChar(u'\u2069');
}

} // namespace tarnhold
