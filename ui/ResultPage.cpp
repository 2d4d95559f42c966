#include "ui/ResultPage.h"

#include "engine/resources/InstallerResources.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace tarnhold {

ResultPage::ResultPage(WizardPage* previous, int pictureSlot, const QString& title, QLabel* text,
                       int textLeft)
    : WizardPage(previous) {
    auto* picture = new QLabel(this);
    picture->setObjectName("pictureLabel");
    if (auto image = InstallerResources::image(pictureSlot))
        picture->setPixmap(QPixmap::fromImage(*image));
    picture->setContentsMargins(0, 34, 0, 12);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName("titleLabel");
    titleLabel->setFont(InstallerResources::font(InstallerResources::BOLD, 24));

    text->setParent(this);
    text->setObjectName("textLabel");
    text->setFont(InstallerResources::font(InstallerResources::PLAIN, 13));
    text->setContentsMargins(textLeft, 28, 0, 0);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (QLabel* child : {picture, titleLabel, text})
        box->addWidget(child, 0, Qt::AlignHCenter);
    box->addStretch(1);
}

} // namespace tarnhold
