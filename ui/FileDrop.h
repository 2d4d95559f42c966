#pragma once
// Makes one widget a drop target for a single folder dragged from the file manager (text/uri-list
// of file URLs). While an acceptable drag is over it, the widget shows the shared drag border.

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;
class QEvent;

namespace tarnhold {

class FileDropListener {
public:
    virtual ~FileDropListener() = default;
    // A drop that passed the rule: exactly one existing folder, not an application bundle.
    virtual void filesDropped(const QStringList& files) = 0;
};

class FileDrop;

// Receives the widget's drag and drop events.
class FileDropTargetHandler : public QObject {
    Q_OBJECT
public:
    FileDropTargetHandler(FileDrop& drop, QWidget* component, QString dragBorder, FileDropListener& listener);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreBorder();

    FileDrop& drop_;
    QWidget* component_;
    QString dragBorder_;
    FileDropListener& listener_;
};

class FileDrop {
public:
    // Solid, 2 pixels on each side, red 91 green 137 blue 205; as a style sheet of the widget.
    static const QString& dragBorder();

    // Only a widget that already has a parent becomes a target; the widget owns the handler and
    // the listener must outlive it.
    FileDrop(QWidget* component, FileDropListener& listener);

    // The widget's own border while a drag is over it.
    QString savedBorder;

private:
    FileDropTargetHandler* handler_ = nullptr;
};

} // namespace tarnhold
