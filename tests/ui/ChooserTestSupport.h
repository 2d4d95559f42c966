#pragma once
// Shared by the welcome, type-page and chooser tests: a host that records what pages ask of it,
// game folders with some or all tag files, and the resource catalogue loaded once.

#include "TestCatalogue.h"
#include "TestSupport.h"
#include "engine/plan/ReleaseTables.h"
#include "engine/resources/InstallerResources.h"
#include "ui/MessageBox.h"
#include "ui/WizardHost.h"

#include <QString>
#include <QStringList>

#include <string>

namespace chooser_test {

struct RecordingHost : tarnhold::WizardHost {
    void setContinueText(const QString& text) override { continueText = text; }
    void setContinueEnabled(bool enabled) override { continueEnabled = enabled; }
    void setContinueDefault(bool isDefault) override { continueDefault = isDefault; }
    void setHeading(const QString& text) override { heading = text; }
    void setQuitAllowed(bool allowed) override { quitAllowed = allowed; }
    void advance() override { ++advances; }

    QString continueText = "Continue";
    bool continueEnabled = true;
    bool continueDefault = false;
    QString heading;
    bool quitAllowed = true;
    int advances = 0;
};

// Every message shown while the object lives, instead of the modal box.
class MessageLog {
public:
    MessageLog() {
        tarnhold::setMessagePresenterForTesting([this](QWidget*, const QString& text) { messages << text; });
    }
    ~MessageLog() { tarnhold::setMessagePresenterForTesting(nullptr); }
    QStringList messages;
};

// A game folder whose "tags" folder holds the first tagCount long tag names.
inline void makeGameFolder(const std::string& folder, int tagCount = 5) {
    support::makeDirs(folder + "/tags");
    for (int i = 0; i < tagCount; ++i)
        support::writeFile(folder + "/tags/" + std::string(tarnhold::TAG_NAMES[i]), "tag\n");
}

using support::loadCatalogueOnce;

} // namespace chooser_test
