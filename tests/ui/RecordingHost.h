#pragma once
// A wizard host for page tests: records what pages set, switches pages as the wizard window does
// (reset, enterPage, then current), and keeps every page it made alive.

#include "TestCatalogue.h"
#include "engine/resources/InstallerResources.h"
#include "ui/EventThread.h"
#include "ui/WizardPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace uitest {

struct RecordingHost : tarnhold::WizardHost {
    QString continueText;
    bool continueEnabled = true;
    bool continueDefault = false;
    QString heading;
    bool quitAllowed = true;
    tarnhold::WizardPage* current = nullptr;
    std::atomic<int> advances{0};
    bool ended = false; // a nextPage gave none
    std::vector<std::unique_ptr<tarnhold::WizardPage>> made;

    void setContinueText(const QString& text) override { continueText = text; }
    void setContinueEnabled(bool enabled) override { continueEnabled = enabled; }
    void setContinueDefault(bool isDefault) override { continueDefault = isDefault; }
    void setHeading(const QString& text) override { heading = text; }
    void setQuitAllowed(bool allowed) override { quitAllowed = allowed; }
    void advance() override {
        ++advances;
        tarnhold::eventThread::runAndWait([this] { pressContinue(); });
    }

    void show(tarnhold::WizardPage* page) {
        current = page;
        continueText = "Continue";
        continueEnabled = true;
        continueDefault = false;
        quitAllowed = true;
        page->enterPage(*this);
    }
    // Continue pressed: the page's leavePage, then nextPage and the switch.
    void pressContinue() {
        if (!current->leavePage())
            return;
        tarnhold::WizardPage* next = current->nextPage();
        if (!next) {
            ended = true;
            return;
        }
        made.emplace_back(next);
        show(next);
    }
};

// Runs the event loop until the condition holds; false after the time limit.
template <typename Condition> bool waitFor(Condition condition, int limitMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
}

// The pictures, sound and archives of the built bundle, loaded once for the process.
inline void loadCatalogue() {
    support::loadCatalogueOnce();
}

} // namespace uitest
