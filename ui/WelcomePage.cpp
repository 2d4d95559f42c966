/*
 * Shows a single picture and sets the heading on entry; the next page sets none of its own, so
 * this heading stays up there too.
 */
#include "ui/WelcomePage.h"

#include "engine/resources/InstallerResources.h"
#include "ui/InstallTypePage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace tarnhold {

WelcomePage::WelcomePage(WizardPage* previous) : WizardPage(previous) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    // Without an image the label stays empty and the page still works.
    if (auto image = InstallerResources::image(InstallerResources::WELCOME))
        picture->setPixmap(QPixmap::fromImage(*image));
    layout->addWidget(picture);
}

void WelcomePage::enterPage(WizardHost& host) {
    host.setHeading(QStringLiteral("Welcome to the Tarnhold II 1.8.4 Installer"));
}

WizardPage* WelcomePage::nextPage() {
    return new InstallTypePage(this);
}

} // namespace tarnhold
