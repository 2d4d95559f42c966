#pragma once
// What the destination page tests share: the plain words of a wrapped label, the page of each kind
// and its folder chooser, and the sizes of what a plan installs.

#include "engine/resources/InstallerResources.h"
#include "ui/CdDestinationPage.h"
#include "ui/FolderChooserPanel.h"
#include "ui/MapToolsDestinationPage.h"
#include "ui/UpdateDestinationPage.h"

#include <QLabel>
#include <QRegularExpression>

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <memory>
#include <string>

namespace destination_test {

// The label's words as they read: without the line breaks that wrapLabel put in, its trailing blank
// or the invisible marks that isolate the names in it.
inline std::string words(const QLabel* label) {
    QString text = label->text();
    text.remove(QRegularExpression("</?html>|<br>|[\u2068\u2069]"));
    if (text.endsWith(' '))
        text.chop(1);
    return text.toStdString();
}

// The folder chooser of a destination page.
inline tarnhold::FolderChooserPanel* chooserOf(tarnhold::DestinationPage& page) {
    return page.findChild<tarnhold::FolderChooserPanel*>(QString(), Qt::FindDirectChildrenOnly);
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
