/*
 * Asks for a folder through Qt's directory dialog, or through a replacement function while one is
 * set.
 */
#include "ui/FolderDialog.h"

#include <QDir>
#include <QFileDialog>

namespace tarnhold {

namespace {
FolderDialogFunction& replacement() {
    static FolderDialogFunction f;
    return f;
}
} // namespace

void setFolderDialogForTesting(FolderDialogFunction dialog) {
    replacement() = std::move(dialog);
}

std::optional<QString> FolderDialog::chooseFolder(QWidget* owner, const QString& start) {
    if (replacement())
        return replacement()(owner, start);
    QString chosen =
        QFileDialog::getExistingDirectory(owner, QStringLiteral("Open"), start, QFileDialog::ShowDirsOnly);
    // Qt returns an empty string on cancel; QDir would turn that into the current directory.
    if (chosen.isEmpty())
        return std::nullopt;
    return QDir(chosen).absolutePath();
}

} // namespace tarnhold
