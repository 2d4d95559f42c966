#include "ui/FailurePage.h"

#include "engine/resources/InstallerResources.h"

#include <QLabel>

namespace tarnhold {

namespace {

// Broken into lines before the page font is set, so the breaks follow the default label font.
QLabel* failureText() {
    auto* label = new QLabel(QStringLiteral("The software could not be installed. You may wish to retry the "
                                            "installation using different options."));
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
