#pragma once
// The wizard window's content: background, heading, the five-step list, the page area and the
// Go Back and Continue buttons; it shows one page at a time and owns every page it was given.

#include "ui/WizardHost.h"
#include "ui/WizardPage.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QPushButton;
class QShortcut;

namespace tarnhold {

// The frame the current page fills: a veil of half-transparent white inside a grey line.
class PageArea : public QWidget {
    Q_OBJECT
public:
    explicit PageArea(QWidget* parent);
    QSize sizeHint() const override { return {418, 331}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class WizardPanel : public QWidget, public WizardHost {
    Q_OBJECT
public:
    static constexpr int STEP_COUNT = 5;

    WizardPanel();
    ~WizardPanel() override;
    QSize sizeHint() const override { return {620, 418}; }

    void setContinueText(const QString& text) override;
    void setContinueEnabled(bool enabled) override;
    void setContinueDefault(bool isDefault) override;
    void setHeading(const QString& text) override;
    void setQuitAllowed(bool allowed) override;
    void advance() override;

    // Makes the page current (none ends the process with status 0); forward calls its enterPage.
    void showPage(WizardPage* page, bool forward);
    // What pressing Go Back or Continue does.
    void onButton(QAbstractButton* button);
    // Draws the panel once into a picture that the first paint shows in one piece.
    void prerender();
    // Ends the process with status 0 unless a page has forbidden quitting.
    void quitIfAllowed();
    // Shows the about window; the application menu's About item calls it by name.
    Q_INVOKABLE bool handleAboutEvent();

    PageArea* pageArea() const { return pageArea_; }
    QPushButton* goBackButton() const { return goBackButton_; }
    QPushButton* continueButton() const { return continueButton_; }
    WizardPage* currentPage() const { return currentPage_; }
    int stepIndex() const { return stepIndex_; }
    const std::optional<QString>& heading() const { return heading_; }
    bool quitAllowed() const { return quitAllowed_; }
    bool isPrerendered() const { return prerendered_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Dot { Current, Visited, Unreached };

    void paintPanel(QPainter& painter);
    const QImage& picture(Dot dot) const;
    void adopt(WizardPage* page);
    void showError(QWidget* owner);

    PageArea* pageArea_;
    QPushButton* goBackButton_;
    QPushButton* continueButton_;
    QFont headingFont_;
    QFont stepFont_;
    QFont unreachedStepFont_;
    QImage backgroundPicture_;
    QImage currentDot_;
    QImage visitedDot_;
    QImage unreachedDot_;
    std::array<QString, STEP_COUNT> stepNames_;
    std::array<Dot, STEP_COUNT> stepMarkers_;
    std::map<const WizardPage*, int> stepOfPage_;
    std::map<const WizardPage*, std::optional<QString>> headingOfPage_;
    bool quitAllowed_ = true;
    std::optional<QString> heading_;
    int stepIndex_ = 0;
    WizardPage* currentPage_ = nullptr;
    std::optional<QPixmap> prerendered_;
    // Return and Enter press Continue while it is the window's default button.
    std::vector<QShortcut*> defaultKeys_;
    std::vector<std::unique_ptr<WizardPage>> pages_;
};

// Pressing Continue on a panel, as a task for the event thread.
class AdvanceTask {
public:
    explicit AdvanceTask(WizardPanel& panel) : panel_(panel) {}
    void run();

private:
    WizardPanel& panel_;
};

} // namespace tarnhold
