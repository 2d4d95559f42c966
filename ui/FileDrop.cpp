/*
 * Turns the drag and drop events of a widget into a call to the listener with one folder. FileDrop
 * installs a handler as event filter on the widget; the handler swaps the widget's style sheet for
 * the drag border on entry and puts the saved one back on leave or drop. The saved sheet lives in
 * the FileDrop, which the handler refers to, so the FileDrop must stay in place for as long as the
 * widget can receive drags.
 */
#include "ui/FileDrop.h"

#include "engine/base/Paths.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace tarnhold {

namespace {

bool offersFiles(const QMimeData* data) {
    return data && data->hasUrls();
}

// None when an entry is no local file: such a list cannot be read as files.
std::optional<QStringList> fileList(const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls()) {
        // One foreign entry voids the whole list, rather than leaving a shorter one that might
        // pass as a single folder.
        if (!url.isLocalFile())
            return std::nullopt;
        // A folder's URL may end in "/"; without it, the bundle test sees the name's own end.
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        files << QString::fromStdString(paths::withoutTrailingSlash(path.toStdString()));
    }
    return files;
}

// The suffix test is case-sensitive: "Game.app" is turned down, a folder "Game.APP" passes. isDir
// follows symbolic links, so a link to a folder counts too.
bool isSingleFolder(const QStringList& files) {
    return files.size() == 1 && QFileInfo(files.front()).isDir() &&
           !files.front().endsWith(QStringLiteral(".app"), Qt::CaseSensitive);
}

} // namespace

const QString& FileDrop::dragBorder() {
    static const QString border = QStringLiteral("border: 2px solid rgb(91, 137, 205);");
    return border;
}

FileDrop::FileDrop(QWidget* component, FileDropListener& listener) : savedBorder(component->styleSheet()) {
    if (!component->parentWidget())
        return;
    handler_ = new FileDropTargetHandler(*this, component, dragBorder(), listener);
    component->installEventFilter(handler_);
    component->setAcceptDrops(true);
}

FileDropTargetHandler::FileDropTargetHandler(FileDrop& drop, QWidget* component, QString dragBorder,
                                             FileDropListener& listener)
    : QObject(component), drop_(drop), component_(component), dragBorder_(std::move(dragBorder)),
      listener_(listener) {}

void FileDropTargetHandler::restoreBorder() {
    component_->setStyleSheet(drop_.savedBorder);
}

bool FileDropTargetHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched != component_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (offersFiles(e->mimeData())) {
            // Read again on each accepted entry, as the style sheet may have changed since
            // construction.
            drop_.savedBorder = component_->styleSheet();
            component_->setStyleSheet(dragBorder_);
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        // Consumed even when ignored, so the widget's own drag handling does not run.
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (offersFiles(e->mimeData())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        restoreBorder();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        std::optional<QStringList> files;
        if (offersFiles(e->mimeData()))
            files = fileList(e->mimeData());
        if (files) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            // A readable list is accepted as a drop whatever it holds; two folders, say, end the
            // drag normally but do not reach the listener.
            if (isSingleFolder(*files))
                listener_.filesDropped(*files);
        } else {
            e->ignore();
        }
        restoreBorder();
        return true;
    }
    default:
        return false;
    }
}

} // namespace tarnhold
