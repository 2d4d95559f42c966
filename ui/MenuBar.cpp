/*
 * Builds the menu bar of one window and gives its items their behaviour. buildMenuBar puts the
 * menus together in order, hands the Close and Minimize actions their window, and adds a key
 * action to the window itself. The Edit items stay disabled, while the Window menu's entry looks
 * up the main window through InstallerApplication at the moment it is chosen.
 */
#include "ui/MenuBar.h"

#include "ui/ApplicationMenu.h"
#include "ui/InstallerApplication.h"

#include <QMainWindow>
#include <QMenuBar>

namespace tarnhold {

QKeySequence menuShortcut(Qt::Key key, Qt::KeyboardModifiers extra) {
    // Qt's Control modifier is Command on macOS and Control elsewhere: the two cases in one.
    return QKeySequence(QKeyCombination(Qt::ControlModifier | extra, key));
}

QString withMnemonic(const QString& title) {
    // Doubling comes before the prefix, so an ampersand in the title shows as itself: "R&D"
    // becomes "&R&&D", with R as the mnemonic.
    QString text = title;
    return "&" + text.replace('&', QStringLiteral("&&"));
}

CloseWindowAction::CloseWindowAction(QMainWindow* window, QObject* parent)
    : QAction(QStringLiteral("Close"), parent) {
    setShortcut(menuShortcut(Qt::Key_W));
    // The window is also the connection's context, so the lambda cannot run on a destroyed window.
    connect(this, &QAction::triggered, window, [window] { window->close(); });
}

MinimizeWindowAction::MinimizeWindowAction(QMainWindow* window, QObject* parent)
    : QAction(QStringLiteral("Minimize"), parent) {
    setShortcut(menuShortcut(Qt::Key_M));
    connect(this, &QAction::triggered, window, [window] {
        if (window->isActiveWindow())
            window->showMinimized();
    });
}

WindowMenuEntryHandler::WindowMenuEntryHandler(bool forAbout, QAction* windowEntry)
    : QObject(windowEntry), forAbout_(forAbout), windowEntry_(windowEntry) {
    connect(windowEntry, &QAction::triggered, this, &WindowMenuEntryHandler::handle);
}

void WindowMenuEntryHandler::handle() {
    QMainWindow* main = InstallerApplication::mainFrame();
    // Chosen in the main window's own bar while that window is not minimised, the entry only gets
    // its mark reset below.
    if (main && (forAbout_ || main->isMinimized())) {
        if (main->isMinimized())
            main->showNormal();
        main->raise();
        main->activateWindow();
    }
    // Choosing a check item toggled its mark; the mark means "this is the main window's own bar".
    windowEntry_->setChecked(!forAbout_);
}

QAction* InstallerApplication::disabledEditItem(const QString& text, int key) {
    auto* item = new QAction(text);
    item->setShortcut(menuShortcut(Qt::Key(key)));
    item->setEnabled(false);
    return item;
}

QMenuBar* InstallerApplication::buildMenuBar(QMainWindow* window, bool forAbout) {
    auto* bar = new QMenuBar(window);
    bar->addMenu(new ApplicationMenu(bar));

    QMenu* file = bar->addMenu(withMnemonic(QStringLiteral("File")));
    file->addAction(new CloseWindowAction(window, file));

    QMenu* edit = bar->addMenu(withMnemonic(QStringLiteral("Edit")));
    for (auto [text, key] : {std::pair{"Cut", Qt::Key_X}, {"Copy", Qt::Key_C}, {"Paste", Qt::Key_V}}) {
        QAction* item = disabledEditItem(QString::fromLatin1(text), key);
        // The item comes without a parent and addAction takes no ownership, so the menu becomes
        // its owner here.
        item->setParent(edit);
        edit->addAction(item);
    }

    QMenu* windowMenu = bar->addMenu(withMnemonic(QStringLiteral("Window")));
    windowMenu->addAction(new MinimizeWindowAction(window, windowMenu));
    QAction* zoom = windowMenu->addAction(QStringLiteral("Zoom"));
    zoom->setEnabled(false);
    windowMenu->addSeparator();
    // The title is read once, so the main window must be registered and titled before its own bar
    // is built; otherwise the entry is blank.
    QMainWindow* main = mainFrame();
    QAction* entry = windowMenu->addAction(main ? main->windowTitle() : QString());
    entry->setCheckable(true);
    entry->setChecked(!forAbout);
    new WindowMenuEntryHandler(forAbout, entry);

    // F10 opens the first menu, as on Linux desktops; the arrow keys and Return go on from there.
    auto* openFirst = new QAction(bar);
    openFirst->setShortcut(Qt::Key_F10);
    openFirst->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(openFirst, &QAction::triggered, bar,
                     [bar] { bar->setActiveAction(bar->actions().value(0)); });
    // Attached to the window rather than to a menu, so the key works without a visible item.
    window->addAction(openFirst);
    return bar;
}

} // namespace tarnhold
