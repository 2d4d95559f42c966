#include "ui/WizardPage.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

namespace tarnhold {

WizardPage::WizardPage(WizardPage* previous) : previous_(previous) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

QWidget* WizardPage::ownerFrame() const {
    // A page outside any window is a window of its own to Qt, but not a frame for dialogs.
    QWidget* top = window();
    return top != this ? top : nullptr;
}

namespace {
// The words may hold names the user chose: they are shown as they are, never read as markup.
QString escapeMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}
} // namespace

void WizardPage::wrapLabel(QLabel* label, int width) {
    const QString text = label->text();
    QFontMetrics metrics(label->font());
    QStringList words = text.split(' ');
    // Blanks at the very end give no words (an empty text is one empty word).
    while (!text.isEmpty() && !words.isEmpty() && words.back().isEmpty())
        words.pop_back();
    QString line;
    QString out = "<html>";
    for (const QString& word : words) {
        QString piece = word + " ";
        line += piece;
        if (metrics.horizontalAdvance(line) > width) {
            line = piece;
            out += "<br>";
        }
        out += escapeMarkup(piece);
    }
    out += "</html>";
    label->setText(out);
}

QWidget* WizardPage::wrapToggle(QAbstractButton* toggle) {
    auto* panel = new QWidget;
    panel->setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QHBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(toggle, 0, Qt::AlignVCenter);
    toggle->setFixedHeight(16);
    toggle->setMinimumWidth(toggle->sizeHint().width());
    return panel;
}

} // namespace tarnhold
