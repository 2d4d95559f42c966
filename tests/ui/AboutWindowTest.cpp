// The about window: one per process, its content and place, and closing that only hides it.

#include "ui/AboutWindow.h"
#include "UiTestSupport.h"
#include "engine/resources/InstallerResources.h"
#include "ui/WizardPanel.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarnhold;
using uitest::activate;
using uitest::itemsOf;

namespace {

TEST(AboutWindow, IsMadeOnceWithTheIconNameAndVersionCentred) {
    support::loadCatalogueOnce();
    AboutWindow* about = AboutWindow::instance();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(AboutWindow::instance(), about);
    EXPECT_TRUE(about->windowTitle().isEmpty());
    EXPECT_FALSE(itemsOf(about->menuBar(), 3).at(3)->isChecked()) << "the about window's own menu bar";

    auto labels = about->centralWidget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->pixmap().size(), InstallerResources::image(InstallerResources::ICON)->size());
    EXPECT_EQ(labels[1]->text(), "Tarnhold II 1.8.4 Installer");
    EXPECT_EQ(labels[1]->font(), InstallerResources::font(InstallerResources::BOLD, 14));
    EXPECT_EQ(labels[1]->contentsMargins(), QMargins(0, 13, 0, 0));
    EXPECT_EQ(labels[2]->text(), "Version 1.8.4");
    EXPECT_EQ(labels[2]->font(), InstallerResources::font(InstallerResources::PLAIN, 10));
    EXPECT_EQ(labels[2]->contentsMargins(), QMargins(0, 9, 0, 0));

    activate(about);
    EXPECT_EQ(about->frameGeometry().size(), QSize(284, 186));
    EXPECT_EQ(about->minimumSize(), about->maximumSize()) << "not resizable";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(about->frameGeometry().topLeft(),
              QPoint((screen.width() - 284) / 2, (screen.height() - 186) / 2));
    // Centred horizontally, one above the other, inside the content area.
    for (QLabel* label : labels) {
        QRect place(label->mapTo(about, QPoint(0, 0)), label->size());
        EXPECT_LE(std::abs(place.center().x() - about->width() / 2), 2) << label->text().toStdString();
    }
    EXPECT_LT(labels[0]->geometry().top(), labels[1]->geometry().top());
    EXPECT_LT(labels[1]->geometry().top(), labels[2]->geometry().top());
    about->hide();
}

TEST(AboutWindow, CloseOnlyHidesItAndTheSameWindowShowsAgain) {
    support::loadCatalogueOnce();
    AboutWindow* about = AboutWindow::instance();
    activate(about);
    QTest::keyClick(about, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(about->isVisible());
    activate(about);
    EXPECT_FALSE(about->close());
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(AboutWindow::instance(), about);
    EXPECT_EQ(about->centralWidget()->findChildren<QLabel*>().size(), 3);
}

TEST(AboutWindow, TheAboutHandlerShowsItInFront) {
    support::loadCatalogueOnce();
    WizardPanel panel;
    QWidget other;
    activate(&other);
    EXPECT_TRUE(panel.handleAboutEvent());
    AboutWindow* about = AboutWindow::instance();
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(about));
    about->hide();
}

} // namespace
