#pragma once
// The application menu (About, Preferences, Services, Hide, Quit, ...) as the first menu of a
// window's menu bar: Linux has no menu bar of the application's own, so each window shows the shared
// application's menu itself. Every copy shows the same state and follows each change of it.

#include <QMenu>

namespace tarnhold {

class ApplicationMenu : public QMenu {
public:
    explicit ApplicationMenu(QWidget* parent);
    ~ApplicationMenu() override;

private:
    void refresh();
    int observer_ = 0;
    QList<QAction*> items_;
};

} // namespace tarnhold
