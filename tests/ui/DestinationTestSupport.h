#pragma once
// What the destination page tests share: a host that records what pages set, the messages shown,
// the catalogue, and the plain words of a wrapped label.

#include "engine/plan/ReleaseTables.h"
#include "engine/resources/InstallerResources.h"
#include "ui/CdDestinationPage.h"
#include "ui/MapToolsDestinationPage.h"
#include "ui/MessageBox.h"
#include "ui/UpdateDestinationPage.h"
#include "ui/WizardHost.h"

#include <QLabel>
#include <QRegularExpression>

#include "TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace destination_test {

struct RecordingHost : tarnhold::WizardHost {
    QString continueText = "Continue";
    bool continueEnabled = true;
    QString heading;
    void setContinueText(const QString& text) override { continueText = text; }
    void setContinueEnabled(bool enabled) override { continueEnabled = enabled; }
    void setContinueDefault(bool) override {}
    void setHeading(const QString& text) override { heading = text; }
    void setQuitAllowed(bool) override {}
    void advance() override {}
};

// Records every message instead of showing a box, for the life of the object.
class Messages {
public:
    Messages() {
        tarnhold::setMessagePresenterForTesting(
            [this](QWidget*, const QString& text) { texts_.push_back(text.toStdString()); });
    }
    ~Messages() { tarnhold::setMessagePresenterForTesting(nullptr); }
    const std::vector<std::string>& texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
};

inline void loadCatalogueOnce() {
    static bool loaded = (tarnhold::InstallerResources::loadAll(), true);
    (void)loaded;
}

// The label's words without the line breaks that wrapLabel put in, nor its trailing blank.
inline std::string words(const QLabel* label) {
    QString text = label->text();
    text.remove(QRegularExpression("</?html>|<br>"));
    if (text.endsWith(' '))
        text.chop(1);
    return text.toStdString();
}

// A "tags" folder holding the five tag files under their long names: a disc's, or a full
// installation's.
inline void makeTags(const std::string& tagsFolder) {
    support::makeDirs(tagsFolder);
    for (auto name : tarnhold::TAG_NAMES)
        support::writeFile(tagsFolder + "/" + std::string(name), "tag");
}

// The destination page of a kind: 'c' from the disc at disc, 'u' update, otherwise map-making tools.
inline std::unique_ptr<tarnhold::DestinationPage> makePage(char kind, const std::string& disc) {
    switch (kind) {
    case 'c':
        return std::make_unique<tarnhold::CdDestinationPage>(nullptr, QString::fromStdString(disc));
    case 'u':
        return std::make_unique<tarnhold::UpdateDestinationPage>(nullptr);
    default:
        return std::make_unique<tarnhold::MapToolsDestinationPage>(nullptr);
    }
}

// The size text of a plan needing that many bytes.
inline std::string megabytes(int64_t bytes) {
    return std::to_string(1 + bytes / 1048576) + " MB";
}

inline int64_t archiveSize(int slot) {
    return tarnhold::InstallerResources::archive(slot).uncompressedSize();
}

} // namespace destination_test
