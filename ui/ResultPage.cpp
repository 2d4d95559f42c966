#include "ui/ResultPage.h"

#include "engine/resources/InstallerResources.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace tarnhold {

namespace {

// An empty border around the label. A frame (QLabel) recomputes its own contents margins whenever
// it is polished, so the border lives on a plain panel around it.
QWidget* withBorder(QLabel* label, int top, int left, int bottom, int right) {
    auto* panel = new QWidget;
    panel->setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(left, top, right, bottom);
    box->addWidget(label);
    return panel;
}

} // namespace

ResultPage::ResultPage(WizardPage* previous, int pictureSlot, const QString& title, QLabel* text,
                       int textLeft)
    : WizardPage(previous) {
    auto* picture = new QLabel;
    picture->setObjectName("pictureLabel");
    if (auto image = InstallerResources::image(pictureSlot))
        picture->setPixmap(QPixmap::fromImage(*image));

    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName("titleLabel");
    titleLabel->setFont(InstallerResources::font(InstallerResources::BOLD, 24));

    text->setObjectName("textLabel");

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(withBorder(picture, 34, 0, 12, 0), 0, Qt::AlignHCenter);
    box->addWidget(titleLabel, 0, Qt::AlignHCenter);
    box->addWidget(withBorder(text, 28, textLeft, 0, 0), 0, Qt::AlignHCenter);
    box->addStretch(1);
}

} // namespace tarnhold
