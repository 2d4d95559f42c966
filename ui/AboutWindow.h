#pragma once
// The about window: the installer's icon, name and version, centred, with a menu bar of its own.
// Made on the first About; a close request only hides it, and it lives until the process ends.

#include <QMainWindow>

namespace tarnhold {

class AboutWindow : public QMainWindow {
public:
    static constexpr int WIDTH = 284;
    static constexpr int HEIGHT = 186;

    // The one about window of the process, made on the first call (on the event thread).
    static AboutWindow* instance();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AboutWindow();
    // Outer size WIDTH x HEIGHT with that frame, centred on the screen.
    void place(const QMargins& frame);
};

} // namespace tarnhold
