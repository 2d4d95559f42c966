/*
 * Sends tasks to the thread of the QCoreApplication object through Qt's queued calls. Errors end
 * in guarded(), so a caller of runAndWait is not told that its task failed.
 */
#include "ui/EventThread.h"

#include "engine/base/Errors.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tarnhold::eventThread {

namespace {
void guarded(const std::function<void()>& task) {
    try {
        task();
    } catch (...) {
        printCurrentException();
    }
}
} // namespace

bool isEventThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void post(std::function<void()> task) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [task = std::move(task)] { guarded(task); }, Qt::QueuedConnection);
}

void runAndWait(std::function<void()> task) {
    // A blocking queued call to the caller's own thread would deadlock.
    if (isEventThread()) {
        guarded(task);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&task] { guarded(task); }, Qt::BlockingQueuedConnection);
}

} // namespace tarnhold::eventThread
