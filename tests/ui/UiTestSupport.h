#pragma once
// What the interface tests share: a wizard host that records what pages ask of it, a page that
// stands in for another, the messages shown instead of the modal box, running the event loop until
// a condition holds, active windows and their menus, game folders, an environment variable set for
// a while, and the catalogue loader (support::loadCatalogueOnce).

#include "TestCatalogue.h"
#include "TestSupport.h"
#include "engine/plan/ReleaseTables.h"
#include "engine/resources/InstallerResources.h"
#include "ui/EventThread.h"
#include "ui/MessageBox.h"
#include "ui/WizardPage.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uitest {

// Records what pages set. show switches to a page as the wizard window does (reset, enterPage, then
// current) and every page it made stays alive. A page entered straight through its enterPage is not
// current: its advance is only counted.
struct RecordingHost : tarnhold::WizardHost {
    QString continueText = "Continue";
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
    // Presses Continue when a page was shown; otherwise only counts.
    void advance() override {
        ++advances;
        if (current)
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

// A page that does nothing: the page a progress or result page goes back to.
struct StandInPage : tarnhold::WizardPage {
    StandInPage() : WizardPage(nullptr) {}
    void enterPage(tarnhold::WizardHost&) override {}
    tarnhold::WizardPage* nextPage() override { return nullptr; }
};

// Every message shown while the object lives, instead of the modal box.
class MessageLog {
public:
    MessageLog() {
        tarnhold::setMessagePresenterForTesting([this](QWidget*, const QString& text) { messages << text; });
    }
    ~MessageLog() { tarnhold::setMessagePresenterForTesting(nullptr); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // The same messages as UTF-8 strings.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const QString& text : messages)
            all.push_back(text.toStdString());
        return all;
    }

    QStringList messages;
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

// Shows the window and waits until it is the active one.
inline void activate(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The items of a bar's menu, by the menu's place in the bar.
inline QList<QAction*> itemsOf(QMenuBar* bar, int menu) {
    return bar->actions().at(menu)->menu()->actions();
}

// A game folder whose "tags" folder holds the first tagCount tag files under their long names: with
// all five, a disc's or a full installation's. Each holds the three bytes "tag", which the destination
// tests count in the space an installation from the disc needs.
inline void makeGameFolder(const std::string& folder, int tagCount = 5) {
    support::makeDirs(folder + "/tags");
    for (int i = 0; i < tagCount; ++i)
        support::writeFile(folder + "/tags/" + std::string(tarnhold::TAG_NAMES[i]), "tag");
}

// Sets an environment variable for the life of the object, then gives it back the value it had, or
// unsets it if it had none.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace uitest
