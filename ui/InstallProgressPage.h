#pragma once
// The "Installation" step: starts the helper with the plan's steps, follows its status stream on a
// worker thread, and moves the wizard on to the success or the failure page.

#include "engine/base/Process.h"
#include "engine/helper/StatusStream.h"
#include "engine/plan/InstallPlan.h"
#include "ui/WizardPage.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace tarnhold {

class InstallProgressPage;

// What the worker shares with the page. Held by both, so that the worker may run on while the
// wizard drops the page inside advance.
struct InstallRun {
    std::shared_ptr<const StepList> stepList;
    WizardPage* destinationPage = nullptr;
    WizardHost* host = nullptr;
    QPointer<InstallProgressPage> page; // read only on the event thread
    // Written only by the worker; the event thread reads failed while the worker waits in advance.
    std::atomic<bool> failed{false};
    std::atomic<bool> advanced{false};
    std::atomic<bool> ended{false};
};

// One change to the page's widgets, run on the event thread: 1 detail text, 2 title text, 3 bar
// value, 4 bar determinate with the number as maximum. Other kinds change nothing.
class ProgressUiUpdate {
public:
    ProgressUiUpdate(QPointer<InstallProgressPage> page, int kind, int32_t number, QString text);
    void run() const;

private:
    QPointer<InstallProgressPage> page_;
    int kind_;
    int32_t number_;
    QString text_;
};

// Hands the status stream's messages to one page: widget changes as posted tasks, debug texts and
// failures to the error output, and the end message as the wizard's advance.
class InstallProgressHandler : public InstallProgressListener {
public:
    explicit InstallProgressHandler(std::shared_ptr<InstallRun> run) : run_(std::move(run)) {}
    void onTitle(const std::string& text) override;
    void onDebug(const std::string& text) override;
    void onMessage(const std::string& text) override;
    void onMaximum(int32_t value) override;
    void onProgress(int32_t value) override;
    void onFailed() override;
    void onFinished() override;

private:
    void post(int kind, int32_t number, const std::string& text);
    std::shared_ptr<InstallRun> run_;
};

// Copies a stream (the helper's error output) to the error output line by line until it ends; a
// read error ends it silently. The thread runs detached and keeps the stream alive while it reads.
class StreamEchoThread {
public:
    explicit StreamEchoThread(std::shared_ptr<InputStream> in) : in_(std::move(in)) {}
    void start();
    // The body: lines end at CR, LF or CR LF; a last line without an ending counts too.
    static void echo(InputStream& in);

private:
    std::shared_ptr<InputStream> in_;
};

class InstallProgressPage : public WizardPage {
    Q_OBJECT
public:
    // Takes the plan's step list now; an error while the plan builds it passes out.
    InstallProgressPage(WizardPage* destinationPage, InstallPlan& plan);

    void enterPage(WizardHost& host) override;
    // The failure page (back to the destination page) after a failure, the success page otherwise.
    WizardPage* nextPage() override;

    // True once the worker thread has decided and, where it had to, advanced the wizard.
    bool workerEnded() const { return run_->ended; }

    // Starts the helper with the list; none when it could not be started. Tests replace it.
    using HelperStarter = std::function<std::unique_ptr<Process>(const StepList&)>;
    static void setHelperStarterForTesting(HelperStarter starter);

private:
    friend class ProgressUiUpdate;
    static void readHelperMessages(const std::shared_ptr<InstallRun>& run);

    std::shared_ptr<InstallRun> run_;
    QLabel* titleLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* detailLabel_ = nullptr;
};

} // namespace tarnhold
