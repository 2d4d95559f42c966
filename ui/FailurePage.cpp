#include "ui/FailurePage.h"

#include "engine/resources/InstallerResources.h"

#include <QLabel>

namespace tarnhold {

namespace {

// Broken into lines in the font it is shown in: this platform's default label font is much smaller
// than plain 13, and breaks measured in it would run the lines past the page's edge.
QLabel* failureText() {
    auto* label = new QLabel(QStringLiteral("The software could not be installed. You may wish to retry the "
                                            "installation using different options."));
    label->setFont(InstallerResources::font(InstallerResources::PLAIN, 13));
    WizardPage::wrapLabel(label, 350);
    return label;
}

} // namespace

FailurePage::FailurePage(WizardPage* previous)
    : ResultPage(previous, InstallerResources::WARNING, QStringLiteral("Install Failed"), failureText(), 40) {
}

void FailurePage::enterPage(WizardHost& host) {
    host.setHeading(QStringLiteral("Installation had errors"));
    host.setContinueText(QStringLiteral("Close"));
}

} // namespace tarnhold
