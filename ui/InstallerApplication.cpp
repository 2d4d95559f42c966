#include "ui/InstallerApplication.h"

#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/plan/InstallerPaths.h"
#include "engine/resources/InstallerResources.h"
#include "platform/PrivilegedExec.h"
#include "ui/EventThread.h"
#include "ui/MainWindowCloseHandler.h"
#include "ui/MessageBox.h"
#include "ui/OSXAdapter.h"
#include "ui/WelcomePage.h"
#include "ui/WindowFrame.h"
#include "ui/WizardPanel.h"

#include <QApplication>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace tarnhold {

namespace {

// Written once on the event thread before anything reads it.
QMainWindow* theMainFrame = nullptr;

// The first task on the event thread: every resource before any window, then the window.
class InterfaceStartup {
public:
    void run() {
        InstallerResources::loadAll();
        eventThread::post(&InstallerApplication::buildMainWindow);
    }
};

// Centred on the whole primary screen by the window's outer size (its frame included), then 63
// pixels up; on a screen too small for that, no higher than the top of its available area.
void placeWindow(QMainWindow* window, const QMargins& frame) {
    const QPoint centred = windowFrame::centredOnScreen(window->size().grownBy(frame));
    windowFrame::moveFrameTo(window, windowFrame::topLeftInsideAvailableArea(centred - QPoint(0, 63)), frame);
}

} // namespace

namespace {
QtMessageHandler qtDefaultHandler = nullptr;

// The toolkit's messages while it opens its display, held back: a failure there is told in one
// line of ours instead of the toolkit's text about plug-ins.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};
std::atomic<bool> openingDisplay{false};
std::mutex heldLock;
std::vector<HeldMessage> held;

// Qt ends the process with an abort on a fatal error; the installer's unhandled errors end it with
// 255 after their message.
void endOnFatalMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        if (openingDisplay)
            std::fputs("No display could be opened: set DISPLAY to the X display to show the installer on "
                       "(or QT_QPA_PLATFORM to another platform of the toolkit).\n",
                       stderr);
        else
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(255);
    }
    if (openingDisplay) {
        std::lock_guard guard(heldLock);
        held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                        context.category ? context.category : "", context.line, text});
        return;
    }
    qtDefaultHandler(type, context, text);
}

void releaseHeldMessages() {
    openingDisplay = false;
    std::vector<HeldMessage> messages;
    {
        std::lock_guard guard(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages) {
        QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
        qtDefaultHandler(m.type, context, m.text);
    }
}
} // namespace

int InstallerApplication::launch() {
    qtDefaultHandler = qInstallMessageHandler(endOnFatalMessages);
    // Qt keeps references to both for the application's lifetime.
    static std::string programName = executablePath();
    static int argc = 1;
    static char* argv[] = {programName.data(), nullptr};
    openingDisplay = true;
    QApplication application(argc, argv);
    releaseHeldMessages();
    // A resource that cannot be loaded is shown in the message box before the process ends.
    InstallerResources::setFatalPresenter(
        [](const std::string& message) { showMessage(nullptr, QString::fromStdString(message)); });
    InterfaceStartup startup;
    eventThread::post([startup]() mutable { startup.run(); });
    return application.exec();
}

void InstallerApplication::buildMainWindow() {
    // The game's icon on the title bar and task bar of every window from here on.
    if (auto icon = InstallerResources::image(InstallerResources::ICON))
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    auto* window = new QMainWindow;
    theMainFrame = window;
    windowFrame::withoutMaximiseButton(window);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(241, 240, 236));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setWindowTitle(QStringLiteral("Tarnhold II 1.8.4 Installer"));
    auto* panel = new WizardPanel;
    window->installEventFilter(new MainWindowCloseHandler(panel, window));
    std::string location = InstallerPaths::installerLocation();
    if (!location.empty() && paths::exists(location))
        window->setWindowFilePath(QString::fromStdString(paths::absolute(location)));
    window->setMenuBar(buildMenuBar(window, false));
    OSXAdapter::setQuitEnabled(true);
    try {
        OSXAdapter::setAboutHandler(panel, "handleAboutEvent");
    } catch (...) {
        printCurrentException();
    }
    panel->showPage(new WelcomePage(nullptr), true);
    panel->prerender();
    window->setCentralWidget(panel);
    // The panel's fixed size decides the window's; nothing can resize it.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    window->adjustSize();
    windowFrame::placeFramed(window, [window](const QMargins& frame) { placeWindow(window, frame); });
    window->show();
}

QMainWindow* InstallerApplication::mainFrame() {
    return theMainFrame;
}

bool InstallerApplication::requestAdminRights() {
    return PrivilegedExec::authenticate();
}

} // namespace tarnhold
