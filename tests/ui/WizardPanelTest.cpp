// The wizard panel: fixed layout, the painted step list, navigation between stand-in pages, advance
// from any thread, and the ways the process ends.

#include "ui/WizardPanel.h"
#include "TestCatalogue.h"
#include "TestSupport.h"
#include "engine/resources/InstallerResources.h"
#include "ui/MainWindowCloseHandler.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace tarnhold;

namespace {

// Drives a real panel with scripted pages that count their calls and throw on request. Buttons are
// pressed through onButton, and the outcome is read from the panel's accessors or from pixels of
// the painted panel. The message presenter is process-wide state: the fixture redirects it so that
// error boxes land in a list instead of blocking the test, and resets it afterwards. Cases that
// end the process run in a child process that executes the same test again.
const QString kErrorText = "Something went wrong. Please close this installer and try again.";

// A page that follows a script: its heading and Continue state, and where it fails.
class StubPage : public WizardPage {
public:
    StubPage(WizardPage* previous, QString heading) : WizardPage(previous), heading_(std::move(heading)) {}

    // By default there is no following page, so pressing Continue on such a page ends the wizard.
    std::function<WizardPage*()> next = [] { return nullptr; };
    std::optional<QString> continueText;
    bool continueEnabled = true;
    bool leave = true;
    bool failOnEnter = false, failOnLeave = false, failOnNext = false;
    int entered = 0, nextCalls = 0;

    // The heading and button state are set before the throw, so a failing page has already changed
    // the host when the error arrives.
    void enterPage(WizardHost& host) override {
        ++entered;
        host.setHeading(heading_);
        if (continueText)
            host.setContinueText(*continueText);
        host.setContinueEnabled(continueEnabled);
        if (failOnEnter)
            throw std::runtime_error("enter failed");
    }
    bool leavePage() override {
        if (failOnLeave)
            throw std::runtime_error("leave failed");
        return leave;
    }
    WizardPage* nextPage() override {
        // Counted before a possible throw, so this is the number of times the page was asked, not
        // the number of pages it gave.
        ++nextCalls;
        if (failOnNext)
            throw std::runtime_error("next failed");
        return next();
    }

private:
    QString heading_;
};

// One call of the message presenter. The parent is kept to tell a box attached to the window from
// one without a parent.
struct Shown {
    QWidget* parent;
    QString text;
};

class WizardPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { support::loadCatalogueOnce(); }
    void SetUp() override {
        // The lambda captures the fixture, so TearDown must remove it before the fixture is
        // destroyed.
        setMessagePresenterForTesting([this](QWidget* parent, const QString& text) {
            shown.push_back({parent, text});
        });
    }
    void TearDown() override { setMessagePresenterForTesting(nullptr); }

    void pressContinue(WizardPanel& panel) { panel.onButton(panel.continueButton()); }
    void pressGoBack(WizardPanel& panel) { panel.onButton(panel.goBackButton()); }

    std::vector<Shown> shown;
};

// What the window shows after each navigation: the panel painted as a picture.
QImage paint(WizardPanel& panel) {
    // The panel's fixed size, so image coordinates are panel coordinates. The fill is needed
    // because a new QImage starts with undefined pixels. Rendering counts as a real paint and
    // therefore uses up a prerendered picture.
    QImage image(620, 418, QImage::Format_ARGB32);
    image.fill(Qt::white);
    panel.render(&image);
    return image;
}

// Pixels that differ by more than the rounding of blending into another picture format.
int differingPixels(const QImage& a, const QImage& b) {
    // Walks the size of the first picture, so the second must be at least as large. A channel
    // difference of 3 is still equal, 4 counts; a pixel counts once however many channels differ.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
                std::abs(qBlue(p) - qBlue(q)) > 3)
                ++count;
        }
    return count;
}

enum class DotSeen { Blue, Grey, Unreached };
enum class NameSeen { BlackBold, GreyPlain };

DotSeen dotAt(const QImage& image, int step) {
    // Samples the middle of the dot: step 2 is read at (28, 118). Rows are 25 pixels apart.
    QColor c = image.pixelColor(23 + 5, 63 + 25 * step + 5);
    // Blue is tested first because a blue dot can also have little red and would then pass for
    // grey. A colour of (128, 128, 128) fails this test and is grey by the next; a light one with
    // red 180 or more is unreached.
    if (c.blue() > c.red() + 80)
        return DotSeen::Blue;
    return c.red() < 180 ? DotSeen::Grey : DotSeen::Unreached;
}

// The darkest pixel and the rightmost dark column of a name's line, left of the page area.
struct Ink {
    // The starting values describe an empty line: nothing darker than white, and no dark column at
    // all.
    int darkest = 255;
    int right = -1;
};

Ink inkOfName(const QImage& image, int step) {
    Ink ink;
    // The scan covers 25 rows, exactly the distance between steps, so neighbouring names never
    // mix: step 0 takes rows 52 to 76, step 1 rows 77 to 101. Columns stop at 179, before the
    // border of the page area at 181.
    int baseline = 72 + 25 * step;
    for (int y = baseline - 20; y <= baseline + 4; ++y)
        for (int x = 38; x < 180; ++x) {
            int v = qGray(image.pixel(x, y));
            ink.darkest = std::min(ink.darkest, v);
            if (v < 180)
                ink.right = std::max(ink.right, x);
        }
    return ink;
}

NameSeen nameAt(const QImage& image, int step) {
    // Judged by the darkest pixel alone: black lettering has some pixel below 60, while grey
    // lettering stays at or above it.
    return inkOfName(image, step).darkest < 60 ? NameSeen::BlackBold : NameSeen::GreyPlain;
}

std::vector<DotSeen> dots(const QImage& image) {
    std::vector<DotSeen> all;
    for (int i = 0; i < WizardPanel::STEP_COUNT; ++i)
        all.push_back(dotAt(image, i));
    return all;
}

std::vector<NameSeen> names(const QImage& image) {
    std::vector<NameSeen> all;
    for (int i = 0; i < WizardPanel::STEP_COUNT; ++i)
        all.push_back(nameAt(image, i));
    return all;
}

// Five pages linked as the wizard's flow links them: previous none at steps 0 and 3, and the last
// page's previous is the page of step 2. Each page's follower is made when its nextPage is asked.
struct Flow {
    // The slots are filled as the pages are made, and a slot is overwritten when its page is made
    // again. The lambdas capture this object, so it must stay in place for as long as the panel
    // can ask a page for its follower.
    StubPage* pages[5] = {};
    StubPage* first() {
        pages[0] = new StubPage(nullptr, "Heading 0");
        pages[0]->next = [this] {
            pages[1] = new StubPage(pages[0], "Heading 1");
            pages[1]->next = [this] {
                pages[2] = new StubPage(pages[1], "Heading 2");
                pages[2]->continueText = "Install";
                pages[2]->next = [this] {
                    pages[3] = new StubPage(nullptr, "Heading 3");
                    pages[3]->next = [this] { return pages[4] = new StubPage(pages[2], "Heading 4"); };
                    return pages[3];
                };
                return pages[2];
            };
            return pages[1];
        };
        return pages[0];
    }
};

} // namespace

TEST_F(WizardPanelTest, FixedLayoutOfPanelPageAreaAndButtons) {
    WizardPanel panel;
    auto* page = new StubPage(nullptr, "Welcome");
    panel.showPage(page, true);
    EXPECT_EQ(panel.size(), QSize(620, 418));
    EXPECT_EQ(panel.sizeHint(), QSize(620, 418));
    // With no layout, nothing moves the children from the fixed positions checked below.
    EXPECT_EQ(panel.layout(), nullptr);
    EXPECT_FALSE(panel.autoFillBackground());
    EXPECT_EQ(panel.pageArea()->geometry(), QRect(181, 37, 418, 331));
    EXPECT_EQ(panel.pageArea()->sizeHint(), QSize(418, 331));
    EXPECT_EQ(panel.goBackButton()->geometry(), QRect(407, 378, 100, 29));
    EXPECT_EQ(panel.continueButton()->geometry(), QRect(507, 378, 100, 29));
    EXPECT_EQ(panel.goBackButton()->text(), "Go Back");
    EXPECT_EQ(panel.continueButton()->text(), "Continue");
    // The page fills the area inside its 1-pixel border.
    EXPECT_EQ(page->parentWidget(), panel.pageArea());
    EXPECT_EQ(page->geometry(), QRect(1, 1, 416, 329));
}

TEST_F(WizardPanelTest, PageAreaShowsGreyBorderAndHalfWhiteVeil) {
    WizardPanel panel;
    panel.showPage(new StubPage(nullptr, "Welcome"), true);
    QImage background = *InstallerResources::image(InstallerResources::BACKGROUND);
    QImage image = paint(panel);
    // The left edge of the border, then its bottom right corner: 181 + 418 - 1 = 598 and 37 + 331
    // - 1 = 367.
    EXPECT_EQ(image.pixelColor(181, 200), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(598, 367), QColor(128, 128, 128));
    // Inside: halfway between the background and white.
    QColor under = background.pixelColor(300, 200), seen = image.pixelColor(300, 200);
    // White at an opacity of 127 out of 255: a background value of 100 becomes (12800 + 32385) /
    // 255, about 177. The tolerance of 2 takes up rounding.
    EXPECT_NEAR(seen.red(), (under.red() * 128 + 255 * 127) / 255, 2);
    EXPECT_NEAR(seen.blue(), (under.blue() * 128 + 255 * 127) / 255, 2);
    // Outside the area the background itself.
    EXPECT_EQ(image.pixelColor(100, 300), background.pixelColor(100, 300));
}

TEST_F(WizardPanelTest, StepListShowsReachedStepsAndKeepsTheirDotsAfterGoingBack) {
    using D = DotSeen;
    using N = NameSeen;
    QMainWindow window;
    auto* panel = new WizardPanel;
    window.setCentralWidget(panel);
    Flow flow;
    panel->showPage(flow.first(), true);
    QImage first = paint(*panel);
    EXPECT_EQ(dots(first), (std::vector{D::Blue, D::Unreached, D::Unreached, D::Unreached, D::Unreached}));
    EXPECT_EQ(names(first),
              (std::vector{N::BlackBold, N::GreyPlain, N::GreyPlain, N::GreyPlain, N::GreyPlain}));
    // The heading's ink lies above its baseline at (183, 25).
    int darkest = 255;
    for (int y = 5; y <= 25; ++y)
        for (int x = 183; x < 260; ++x)
            darkest = std::min(darkest, qGray(first.pixel(x, y)));
    EXPECT_LT(darkest, 60);

    pressContinue(*panel);
    paint(*panel);
    pressContinue(*panel);
    paint(*panel);
    pressGoBack(*panel);
    QImage back = paint(*panel);
    EXPECT_EQ(panel->stepIndex(), 1);
    // Steps 0, 1 and 2 were visited and step 1 is current again. So 0 and 2 are grey, 1 is blue,
    // and all three names stay black although step 2 now lies ahead.
    EXPECT_EQ(dots(back), (std::vector{D::Grey, D::Blue, D::Grey, D::Unreached, D::Unreached}));
    EXPECT_EQ(names(back),
              (std::vector{N::BlackBold, N::BlackBold, N::BlackBold, N::GreyPlain, N::GreyPlain}));

    // Plain names are narrower than bold ones: "Installation" and "Summary" end where the plain font says.
    QFontMetrics plain(InstallerResources::font(InstallerResources::PLAIN, 13));
    EXPECT_NEAR(inkOfName(back, 3).right, 38 + plain.horizontalAdvance("Installation"), 3);
    EXPECT_NEAR(inkOfName(back, 4).right, 38 + plain.horizontalAdvance("Summary"), 3);
}

TEST_F(WizardPanelTest, PrerenderedPictureHoldsTheHeadingAndIsShownOnce) {
    WizardPanel panel;
    panel.showPage(new StubPage(nullptr, "Welcome"), true);
    panel.prerender();
    EXPECT_TRUE(panel.isPrerendered());
    panel.setHeading("Changed afterwards");
    QImage firstPaint = paint(panel);
    EXPECT_FALSE(panel.isPrerendered());
    QImage livePaint = paint(panel);
    // The first paint showed the picture made before the heading changed; the next one the live state.
    EXPECT_GT(differingPixels(firstPaint, livePaint), 0);
    // A second panel in the state before the change. Matching it shows that the first paint held
    // the old heading, not merely something different from the live state.
    WizardPanel reference;
    reference.showPage(new StubPage(nullptr, "Welcome"), true);
    EXPECT_EQ(differingPixels(firstPaint, paint(reference)), 0);
}

TEST_F(WizardPanelTest, NavigationThroughTheFlowOfPages) {
    QMainWindow window;
    auto* panel = new WizardPanel;
    window.setCentralWidget(panel);
    Flow flow;
    panel->showPage(flow.first(), true);
    // Follows from the previous pages in Flow: steps 0 and 3 have none, so Go Back is off there.
    const bool goBackEnabled[5] = {false, true, true, false, true};
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        if (step > 0)
            pressContinue(*panel);
        paint(*panel);
        ASSERT_EQ(panel->currentPage(), flow.pages[step]);
        EXPECT_EQ(panel->stepIndex(), step);
        EXPECT_EQ(panel->heading(), "Heading " + QString::number(step));
        EXPECT_EQ(panel->goBackButton()->isEnabled(), goBackEnabled[step]);
        EXPECT_EQ(panel->continueButton()->text(), step == 2 ? "Install" : "Continue");
        EXPECT_EQ(flow.pages[step]->entered, 1);
    }
    // From the last page back to the destination page: same page, its heading and step, Continue reset.
    panel->continueButton()->setEnabled(false);
    panel->setQuitAllowed(false);
    pressGoBack(*panel);
    QImage back = paint(*panel);
    EXPECT_EQ(panel->currentPage(), flow.pages[2]);
    EXPECT_EQ(panel->stepIndex(), 2);
    EXPECT_EQ(panel->heading(), "Heading 2");
    // Not "Install", although this page asked for it: going back does not call enterPage again, as
    // the count of 1 below confirms, so the panel's default text stands.
    EXPECT_EQ(panel->continueButton()->text(), "Continue");
    EXPECT_TRUE(panel->continueButton()->isEnabled());
    EXPECT_FALSE(panel->continueButton()->isDefault());
    EXPECT_TRUE(panel->quitAllowed());
    EXPECT_TRUE(panel->goBackButton()->isEnabled());
    EXPECT_EQ(flow.pages[2]->entered, 1);
    EXPECT_EQ(flow.pages[2]->parentWidget(), panel->pageArea());
    EXPECT_EQ(flow.pages[4]->parentWidget(), nullptr);
    EXPECT_EQ(dots(back)[3], DotSeen::Grey);
    EXPECT_EQ(dots(back)[4], DotSeen::Grey);

    // Continue again makes a new following page; the one left stays alive but is not shown again.
    QPointer<StubPage> left = flow.pages[3];
    pressContinue(*panel);
    EXPECT_NE(panel->currentPage(), left.data());
    EXPECT_EQ(panel->currentPage(), flow.pages[3]);
    EXPECT_FALSE(left.isNull());
    EXPECT_EQ(panel->stepIndex(), 3);
}

TEST_F(WizardPanelTest, LeavePageFalseKeepsEverything) {
    WizardPanel panel;
    auto* page = new StubPage(nullptr, "Destination");
    page->continueText = "Install";
    page->continueEnabled = false;
    page->leave = false;
    panel.showPage(page, true);
    pressContinue(panel);
    EXPECT_EQ(panel.currentPage(), page);
    EXPECT_EQ(panel.stepIndex(), 0);
    EXPECT_EQ(panel.heading(), "Destination");
    EXPECT_EQ(panel.continueButton()->text(), "Install");
    EXPECT_FALSE(panel.continueButton()->isEnabled());
    // A refusal stops before nextPage is asked, and it is no error, so no message appears either.
    EXPECT_EQ(page->nextCalls, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(WizardPanelTest, ErrorsWhileContinuingShowTheBox) {
    struct Case {
        const char* name;
        bool failOnLeave, failOnNext, failOnEnter;
        bool newPageCurrent; // the switch had begun when the error came
    };
    const Case cases[] = {
        {"leavePage raises", true, false, false, false},
        {"nextPage raises", false, true, false, false},
        {"enterPage of the new page raises", false, false, true, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The rows share the fixture's list, and each one expects exactly one message.
        shown.clear();
        QMainWindow window;
        auto* panel = new WizardPanel;
        window.setCentralWidget(panel);
        auto* page = new StubPage(nullptr, "First");
        page->failOnLeave = tc.failOnLeave;
        page->failOnNext = tc.failOnNext;
        StubPage* made = nullptr;
        page->next = [&] {
            made = new StubPage(page, "Second");
            made->failOnEnter = tc.failOnEnter;
            return made;
        };
        panel->showPage(page, true);
        pressContinue(*panel);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, kErrorText);
        // Holds in all three rows. When enterPage fails, the new page is already current, but the
        // step and the page in the area are still the old ones: the panel moves those only after
        // enterPage has succeeded.
        EXPECT_EQ(panel->stepIndex(), 0);
        EXPECT_EQ(page->parentWidget(), panel->pageArea());
        if (tc.newPageCurrent) {
            // Not yet in the window: the box has no parent.
            EXPECT_EQ(panel->currentPage(), made);
            EXPECT_EQ(shown[0].parent, nullptr);
        } else {
            EXPECT_EQ(panel->currentPage(), page);
            EXPECT_EQ(shown[0].parent, &window);
            EXPECT_EQ(panel->heading(), "First");
        }
    }
}

TEST_F(WizardPanelTest, AdvanceFromTheEventThreadSwitchesBeforeItReturns) {
    WizardPanel panel;
    auto* page = new StubPage(nullptr, "First");
    StubPage* second = nullptr;
    page->next = [&] { return second = new StubPage(page, "Second"); };
    // Pressed whether or not the button is enabled.
    page->continueEnabled = false;
    panel.showPage(page, true);
    // No event loop runs between this call and the checks, so the switch has to happen inside the
    // call.
    panel.advance();
    EXPECT_EQ(panel.currentPage(), second);
    EXPECT_EQ(panel.stepIndex(), 1);
}

TEST_F(WizardPanelTest, AdvanceFromAnotherThreadWaitsForTheSwitchAfterEarlierPosts) {
    WizardPanel panel;
    auto* page = new StubPage(nullptr, "First");
    std::vector<std::string> order;
    page->next = [&] {
        order.push_back("switch");
        return new StubPage(page, "Second");
    };
    panel.showPage(page, true);
    std::atomic<bool> done = false;
    WizardPage* seenAfter = nullptr;
    std::thread worker([&] {
        // Posted from the same thread just before advance. Qt delivers such events in posting
        // order, so the recorded order shows that advance queues behind earlier posts and does not
        // overtake them.
        QMetaObject::invokeMethod(
            qApp, [&] { order.push_back("posted before"); }, Qt::QueuedConnection);
        panel.advance();
        seenAfter = panel.currentPage();
        done = true;
    });
    // The switch runs on this thread while the worker waits for it. Joining straight away would
    // leave both waiting for each other, so events are processed until the worker is finished.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"posted before", "switch"}));
    // Read only after the join, which is why a plain pointer is enough here while the flag polled
    // above is atomic.
    EXPECT_NE(seenAfter, page);
    EXPECT_EQ(seenAfter, panel.currentPage());
}

TEST_F(WizardPanelTest, ContinueBecomesDefaultOnlyInsideAWindow) {
    auto* panel = new WizardPanel;
    auto* page = new StubPage(nullptr, "First");
    StubPage* second = nullptr;
    page->next = [&] { return second = new StubPage(page, "Second"); };
    panel->showPage(page, true);
    panel->setContinueDefault(true);
    EXPECT_FALSE(panel->continueButton()->isDefault());

    QMainWindow window;
    window.setCentralWidget(panel);
    window.show();
    QApplication::setActiveWindow(&window);
    panel->setContinueDefault(true);
    EXPECT_TRUE(panel->continueButton()->isDefault());
    // Return in the window presses Continue.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to Go Back, not to Continue. Reaching the second page therefore shows that
    // Return acts on the default button and not on the one that received the key.
    QApplication::sendEvent(panel->goBackButton(), &key);
    EXPECT_EQ(panel->currentPage(), second);
    // The new page starts without a default button.
    EXPECT_FALSE(panel->continueButton()->isDefault());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(panel->goBackButton(), &again);
    // Without a default button Return does nothing. The second page has no follower, so a press of
    // Continue here would have ended the test process.
    EXPECT_EQ(panel->currentPage(), second);
}

// Each case ends its process, so the test plays two parts. The parent runs this same test once per
// case in a child and judges its output; the child finds its case by name and performs it between
// two printed marks.
TEST_F(WizardPanelTest, TheProcessEndsWithZeroWhereTheWizardEnds) {
    struct Case {
        const char* name;
        std::function<void(WizardPanel&, QMainWindow&)> act;
    };
    const Case cases[] = {
        {"continue on a page without a next page",
         [](WizardPanel& panel, QMainWindow&) { panel.onButton(panel.continueButton()); }},
        {"close request while quitting is allowed",
         [](WizardPanel&, QMainWindow& window) { window.close(); }},
        {"quitIfAllowed", [](WizardPanel& panel, QMainWindow&) { panel.quitIfAllowed(); }},
    };
    if (support::isRerun()) {
        for (const auto& tc : cases) {
            if (support::rerunArg() != tc.name)
                continue;
            QMainWindow window;
            auto* panel = new WizardPanel;
            window.setCentralWidget(panel);
            window.installEventFilter(new MainWindowCloseHandler(panel, &window));
            panel->showPage(new StubPage(nullptr, "Last"), true);
            window.show();
            // While quitting is forbidden nothing ends the process and the window stays.
            panel->setQuitAllowed(false);
            // Both ways of quitting are tried while forbidden, before the first mark is printed.
            // If either ended the process, the child would also exit with 0, but without the mark.
            window.close();
            panel->quitIfAllowed();
            EXPECT_TRUE(window.isVisible());
            panel->setQuitAllowed(true);
            // std::endl flushes, so the mark is written out even if the process ends without
            // flushing its streams.
            std::cout << "ENDING" << std::endl;
            tc.act(*panel, window);
            std::cout << "STILL RUNNING" << std::endl;
        }
        // Reached when the act returned or when no case has the given name. The failure text it
        // prints is one of the things the parent looks for.
        FAIL() << "the process did not end";
    }
    for (const auto& tc : cases) {
        // The child ends in the middle of the test and never reports it passed.
        auto r = support::rerunCurrentTest({}, tc.name, /*forNobody=*/false, /*requirePassed=*/false);
        // A status of 0 is not enough by itself. The first mark shows that the child got as far as
        // the act, the missing second mark that it ended there, and the absence of "Failure" that
        // its earlier checks held.
        EXPECT_EQ(r.status, 0) << tc.name << r.out << r.err;
        EXPECT_NE(r.out.find("ENDING"), std::string::npos) << tc.name << r.out;
        EXPECT_EQ(r.out.find("STILL RUNNING"), std::string::npos) << tc.name << r.out;
        EXPECT_EQ(r.out.find("Failure"), std::string::npos) << tc.name << r.out;
    }
}
