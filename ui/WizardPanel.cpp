#include "ui/WizardPanel.h"

#include "engine/base/Errors.h"
#include "engine/resources/InstallerResources.h"
#include "ui/EventThread.h"
#include "ui/MessageBox.h"
#include "ui/OSXAdapter.h"

#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace tarnhold {

namespace {

const QColor kTextColour(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kVeil(255, 255, 255, 127);

QImage pictureOf(int slot) {
    return InstallerResources::image(slot).value_or(QImage());
}

[[noreturn]] void endProcess(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::exit(status);
}

} // namespace

PageArea::PageArea(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setGeometry(181, 37, 418, 331);
    // The page fills the space inside the 1-pixel border.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
}

void PageArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(0, 0, 418, 331, kVeil);
    painter.setPen(QPen(kGrey, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

WizardPanel::WizardPanel()
    : pageArea_(new PageArea(this)), goBackButton_(new QPushButton(QStringLiteral("Go Back"), this)),
      continueButton_(new QPushButton(QStringLiteral("Continue"), this)),
      headingFont_(InstallerResources::font(InstallerResources::BOLD, 14)),
      stepFont_(InstallerResources::font(InstallerResources::BOLD, 13)),
      unreachedStepFont_(InstallerResources::font(InstallerResources::PLAIN, 13)),
      backgroundPicture_(pictureOf(InstallerResources::BACKGROUND)),
      currentDot_(pictureOf(InstallerResources::BLUE_DOT)),
      visitedDot_(pictureOf(InstallerResources::GRAY_DOT)),
      unreachedDot_(pictureOf(InstallerResources::GRAY_DOT_DISABLED)),
      stepNames_{QStringLiteral("Introduction"), QStringLiteral("Installation Type"),
                 QStringLiteral("Destination Select"), QStringLiteral("Installation"),
                 QStringLiteral("Summary")} {
    setAutoFillBackground(false);
    setFixedSize(620, 418);
    stepMarkers_.fill(Dot::Unreached);
    goBackButton_->setGeometry(407, 378, 100, 29);
    continueButton_->setGeometry(507, 378, 100, 29);
    for (auto* button : {goBackButton_, continueButton_}) {
        button->setAutoFillBackground(false);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, button] {
            // An error while going back is printed and the window goes on, as for any event.
            try {
                onButton(button);
            } catch (...) {
                printCurrentException();
            }
        });
    }
}

WizardPanel::~WizardPanel() = default;

void WizardPanel::setContinueText(const QString& text) {
    continueButton_->setText(text);
}

void WizardPanel::setContinueEnabled(bool enabled) {
    continueButton_->setEnabled(enabled);
}

void WizardPanel::setContinueDefault(bool isDefault) {
    QWidget* frame = window();
    if (frame == this)
        return;
    if (defaultKeys_.empty()) {
        for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* shortcut = new QShortcut(QKeySequence(key), frame);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, continueButton_, &QPushButton::click);
            defaultKeys_.push_back(shortcut);
        }
    }
    continueButton_->setDefault(isDefault);
    for (auto* shortcut : defaultKeys_)
        shortcut->setEnabled(isDefault);
}

void WizardPanel::setHeading(const QString& text) {
    heading_ = text;
    update();
}

void WizardPanel::setQuitAllowed(bool allowed) {
    quitAllowed_ = allowed;
    OSXAdapter::setQuitEnabled(allowed);
}

void WizardPanel::advance() {
    AdvanceTask task(*this);
    eventThread::runAndWait([&task] { task.run(); });
}

void AdvanceTask::run() {
    panel_.onButton(panel_.continueButton());
}

void WizardPanel::adopt(WizardPage* page) {
    auto owned =
        std::find_if(pages_.begin(), pages_.end(), [page](const auto& p) { return p.get() == page; });
    if (owned == pages_.end())
        pages_.emplace_back(page);
}

void WizardPanel::showPage(WizardPage* page, bool forward) {
    currentPage_ = page;
    if (!page)
        endProcess(0);
    adopt(page);
    if (stepIndex_ == 0)
        stepOfPage_[page] = 0;
    setContinueText(QStringLiteral("Continue"));
    setContinueEnabled(true);
    setContinueDefault(false);
    setQuitAllowed(true);
    if (forward) {
        page->enterPage(*this);
        headingOfPage_[page] = heading_;
    } else if (auto recorded = headingOfPage_.find(page); recorded != headingOfPage_.end()) {
        heading_ = recorded->second;
    }
    QLayout* layout = pageArea_->layout();
    for (auto* old : pageArea_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        layout->removeWidget(old);
        old->setParent(nullptr);
    }
    layout->addWidget(page);
    page->show();
    layout->activate();
    goBackButton_->setEnabled(page->previous() != nullptr);
}

void WizardPanel::showError(QWidget* owner) {
    showMessage(owner, QStringLiteral("Something went wrong. Please close this installer and try again."));
}

void WizardPanel::onButton(QAbstractButton* button) {
    if (button == goBackButton_) {
        showPage(currentPage_->previous(), false);
        if (auto recorded = stepOfPage_.find(currentPage_); recorded != stepOfPage_.end())
            stepIndex_ = recorded->second;
    } else if (button == continueButton_) {
        bool leave = false;
        try {
            leave = currentPage_->leavePage();
        } catch (...) {
            printCurrentException();
            showError(currentPage_->ownerFrame());
        }
        if (leave) {
            try {
                showPage(currentPage_->nextPage(), true);
                ++stepIndex_;
                stepOfPage_[currentPage_] = stepIndex_;
            } catch (...) {
                printCurrentException();
                showError(currentPage_->ownerFrame());
            }
        }
    }
    update();
}

void WizardPanel::quitIfAllowed() {
    if (quitAllowed_)
        endProcess(0);
}

void WizardPanel::prerender() {
    QPixmap picture(620, 418);
    // Opaque, so text is smoothed as on the live panel; the background picture covers it all.
    picture.fill(QColor(241, 240, 236));
    {
        QPainter painter(&picture);
        paintPanel(painter);
    }
    prerendered_ = std::move(picture);
}

void WizardPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (prerendered_) {
        painter.drawPixmap(0, 0, *prerendered_);
        prerendered_.reset();
        update();
        return;
    }
    paintPanel(painter);
}

const QImage& WizardPanel::picture(Dot dot) const {
    switch (dot) {
    case Dot::Current:
        return currentDot_;
    case Dot::Visited:
        return visitedDot_;
    default:
        return unreachedDot_;
    }
}

// The children (page area and buttons) are drawn by Qt over this, on the first paint too.
void WizardPanel::paintPanel(QPainter& painter) {
    painter.setPen(kTextColour);
    painter.drawImage(0, 0, backgroundPicture_);
    if (heading_) {
        painter.setFont(headingFont_);
        painter.drawText(183, 25, *heading_);
    }
    painter.setFont(stepFont_);
    painter.translate(23, 63);
    for (int i = 0; i < STEP_COUNT; ++i) {
        Dot dot = stepMarkers_[i];
        if (i == stepIndex_) {
            stepMarkers_[i] = Dot::Visited;
            dot = Dot::Current;
        }
        painter.drawImage(0, 25 * i, picture(dot));
        // Once an unreached step is drawn, every later name is grey and plain too.
        if (dot == Dot::Unreached) {
            painter.setPen(kGrey);
            painter.setFont(unreachedStepFont_);
        }
        painter.drawText(15, 9 + 25 * i, stepNames_[i]);
    }
    painter.translate(-23, -63);
}

} // namespace tarnhold
