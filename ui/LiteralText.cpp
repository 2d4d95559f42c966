#include "ui/LiteralText.h"

#include <QTextDocument>

namespace tarnhold {

QString literalToolTip(const QString& text) {
    // A tooltip has no format of its own: Qt guesses, and "/a/<b>x" would come out bold.
    if (!Qt::mightBeRichText(text))
        return text;
    return "<p style=\"white-space:pre\">" + text.toHtmlEscaped() + "</p>";
}

} // namespace tarnhold
