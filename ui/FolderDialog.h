#pragma once
// The platform's own folder dialog: pick one existing folder.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarnhold {

class FolderDialog {
public:
    // Modal to owner, titled "Open", directories only, showing start first; the chosen folder's
    // absolute path, or none when cancelled.
    std::optional<QString> chooseFolder(QWidget* owner, const QString& start);
};

// Tests answer in place of the dialog; the release build never sets one.
using FolderDialogFunction = std::function<std::optional<QString>(QWidget* owner, const QString& start)>;
void setFolderDialogForTesting(FolderDialogFunction dialog);

} // namespace tarnhold
