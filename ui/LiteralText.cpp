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
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7f)
            c = QChar(char16_t(0x2421));
        else if (c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029)
            c = QChar(u' ');
    }
    return out;
}

QString isolated(const QString& name) {
    return QChar(u'\u2068') + name + QChar(u'\u2069');
}

} // namespace tarnhold
