#include "ui/InstallProgressPage.h"

#include "engine/base/Errors.h"
#include "engine/helper/InstallHelper.h"
#include "engine/resources/InstallerResources.h"
#include "platform/AuthProcess.h"
#include "ui/EventThread.h"
#include "ui/FailurePage.h"
#include "ui/SuccessPage.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <iostream>
#include <thread>

namespace tarnhold {

namespace {

InstallProgressPage::HelperStarter& helperStarter() {
    static InstallProgressPage::HelperStarter starter = &InstallHelper::startHelper;
    return starter;
}

// One write per line, so that lines of the worker and the echo thread never mix.
void printLine(const std::string& line) {
    std::cerr << (line + "\n") << std::flush;
}

// The installation has been judged by its stream already: nothing here changes that.
void reap(Process& helper) {
    try {
        helper.inputStream().close();
        helper.waitForExit();
    } catch (...) {
    }
}

} // namespace

ProgressUiUpdate::ProgressUiUpdate(QPointer<InstallProgressPage> page, int kind, int32_t number, QString text)
    : page_(std::move(page)), kind_(kind), number_(number), text_(std::move(text)) {}

void ProgressUiUpdate::run() const {
    InstallProgressPage* page = page_.data();
    if (!page || !page->progressBar_)
        return;
    QProgressBar* bar = page->progressBar_;
    switch (kind_) {
    case 1:
        page->detailLabel_->setText(text_);
        break;
    case 2:
        page->titleLabel_->setText(text_);
        break;
    case 3:
        // A determinate bar keeps its value inside its range; Qt would drop a value outside it.
        if (bar->maximum() > bar->minimum())
            bar->setValue(std::clamp(number_, bar->minimum(), bar->maximum()));
        else
            bar->setValue(number_);
        break;
    case 4: {
        int value = bar->value();
        bar->setRange(0, number_);
        if (value >= 0)
            bar->setValue(std::clamp(value, 0, std::max(number_, 0)));
        break;
    }
    default:
        break;
    }
}

void InstallProgressHandler::post(int kind, int32_t number, const std::string& text) {
    ProgressUiUpdate update(run_->page, kind, number, QString::fromStdString(text));
    eventThread::post([update] { update.run(); });
}

void InstallProgressHandler::onTitle(const std::string& text) {
    post(2, 0, text);
}

void InstallProgressHandler::onDebug(const std::string& text) {
    printLine(text);
}

void InstallProgressHandler::onMessage(const std::string& text) {
    post(1, 0, text);
}

void InstallProgressHandler::onMaximum(int32_t value) {
    post(4, value, {});
}

void InstallProgressHandler::onProgress(int32_t value) {
    post(3, value, {});
}

void InstallProgressHandler::onFailed() {
    printLine("FAILED!");
    run_->failed = true;
}

void InstallProgressHandler::onFinished() {
    run_->host->advance();
    run_->advanced = true;
}

void StreamEchoThread::start() {
    std::thread([in = in_] { echo(*in); }).detach();
}

void StreamEchoThread::echo(InputStream& in) {
    std::string line;
    bool afterCr = false;
    auto flushLine = [&line] {
        // Shown as UTF-8 text: a malformed sequence becomes the replacement character.
        printLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdString());
        line.clear();
    };
    uint8_t buffer[4096];
    try {
        for (;;) {
            int n = in.read(buffer, 0, sizeof buffer);
            if (n < 0)
                break;
            for (int i = 0; i < n; ++i) {
                char c = static_cast<char>(buffer[i]);
                if (c == '\n' && afterCr) {
                    afterCr = false;
                    continue;
                }
                afterCr = c == '\r';
                if (c == '\r' || c == '\n')
                    flushLine();
                else
                    line.push_back(c);
            }
        }
    } catch (...) {
        // A read error ends the echo; it says nothing about the installation.
    }
    if (!line.empty())
        flushLine();
}

InstallProgressPage::InstallProgressPage(WizardPage* destinationPage, InstallPlan& plan)
    : WizardPage(nullptr), run_(std::make_shared<InstallRun>()) {
    run_->stepList = plan.steps();
    run_->destinationPage = destinationPage;
}

void InstallProgressPage::setHelperStarterForTesting(HelperStarter starter) {
    helperStarter() = starter ? std::move(starter) : HelperStarter(&InstallHelper::startHelper);
}

void InstallProgressPage::enterPage(WizardHost& host) {
    run_->host = &host;
    run_->page = this;

    titleLabel_ = new QLabel(QStringLiteral("Preparing to Install"), this);
    titleLabel_->setObjectName("titleLabel");
    titleLabel_->setFont(InstallerResources::font(InstallerResources::BOLD, 16));
    titleLabel_->setGeometry(7, 110, 400, 24);
    // The helper's texts name files and folders: shown as they are.
    titleLabel_->setTextFormat(Qt::PlainText);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("progressBar");
    progressBar_->setOrientation(Qt::Horizontal);
    progressBar_->setRange(0, 0);
    progressBar_->setTextVisible(false);
    progressBar_->setGeometry(6, 146, 400, 20);

    detailLabel_ = new QLabel(QStringLiteral("Preparing"), this);
    detailLabel_->setObjectName("detailLabel");
    detailLabel_->setFont(InstallerResources::font(InstallerResources::PLAIN, 13));
    detailLabel_->setGeometry(9, 176, 400, 20);
    detailLabel_->setTextFormat(Qt::PlainText);

    host.setHeading(QStringLiteral("Performing Installation"));
    host.setContinueEnabled(false);
    host.setQuitAllowed(false);

    // Detached: the wizard may drop this page while the worker waits in advance.
    std::thread([run = run_] { readHelperMessages(run); }).detach();
}

WizardPage* InstallProgressPage::nextPage() {
    if (run_->failed)
        return new FailurePage(run_->destinationPage);
    return new SuccessPage(nullptr);
}

void InstallProgressPage::readHelperMessages(const std::shared_ptr<InstallRun>& run) {
    bool ok = false;
    InstallProgressHandler handler(run);
    std::shared_ptr<Process> process;
    try {
        process = helperStarter()(*run->stepList);
        if (process) {
            // A privileged helper has no error stream to echo.
            if (!dynamic_cast<AuthProcess*>(process.get()))
                StreamEchoThread(std::shared_ptr<InputStream>(process, &process->errorStream())).start();
            ok = StatusStreamReader::read(process->inputStream(), handler);
        }
    } catch (...) {
        printCurrentException();
        ok = false;
    }
    if (!ok)
        run->failed = true;
    if (run->failed && !run->advanced)
        run->host->advance();
    // The helper ends with its stream and is reaped here, so it leaves no zombie. A privileged
    // helper is not our child.
    if (process && !dynamic_cast<AuthProcess*>(process.get()))
        reap(*process);
    run->ended = true;
}

} // namespace tarnhold
