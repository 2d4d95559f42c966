#pragma once
// The destination pages' folder control: a label showing the chosen folder (also a drop target for
// one folder) and a "Browse..." button. Every browsed or dropped folder passes acceptFolder first.

#include "ui/FileDrop.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace tarnhold {

class ExistingInstallChooserPanel;
class FolderChosenListener;
class WizardHost;

// A plain-text label with an optional icon to the left of its text. A text longer than the label's
// width is shown elided in the middle; the label may shrink down to the icon and an ellipsis.
class FolderLabel : public QLabel {
    Q_OBJECT
public:
    FolderLabel();
    void setIcon(const QPixmap& icon);
    const QPixmap& icon() const { return icon_; }
    // The text as it is drawn at the label's present width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textIndent() const;
    QRect textArea() const;
    QPixmap icon_;
};

// The rule of both choosers that take a folder to install into: a folder on a read-only volume is
// refused with a message to owner (no volume information counts as writable). True when refused.
bool refuseReadOnlyVolume(QWidget* owner, const std::string& path);

class FolderChooserPanel : public QWidget {
    Q_OBJECT
public:
    // No folder until one is set.
    FolderChooserPanel();
    ~FolderChooserPanel() override;

    // The chosen folder's path, or none; once set it never returns to none.
    const std::optional<QString>& folder() const { return folder_; }
    FolderLabel* folderLabel() const { return folderLabel_; }

    // Shows the folder (name, folder icon, path as tooltip) and takes it, without validation.
    void setFolder(const std::optional<QString>& folder);
    // The validation hook for browsed and dropped folders: true takes the folder. A refusing
    // override tells the user why itself.
    virtual bool acceptFolder(const QString& folder);
    // The nearest enclosing window, or none: the parent of the panel's dialogs and messages.
    QWidget* ownerFrame() const;

    // A chooser with the existing-installation rule, preset to the first full game installation
    // among the usual places (none found disables the host's Continue). Defined with that class.
    static ExistingInstallChooserPanel* forExistingInstallation(WizardHost& host,
                                                                FolderChosenListener* listener);

    // The Browse button's action.
    void browse();

private:
    class FolderDropHandler : public FileDropListener {
    public:
        explicit FolderDropHandler(FolderChooserPanel& panel) : panel_(panel) {}
        void filesDropped(const QStringList& files) override;

    private:
        FolderChooserPanel& panel_;
    };

    std::optional<QString> folder_;
    FolderLabel* folderLabel_;
    FolderDropHandler dropHandler_;
    std::unique_ptr<FileDrop> fileDrop_;
};

} // namespace tarnhold
