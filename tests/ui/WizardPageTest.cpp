// The page contract's class-level helpers.

#include "ui/WizardPage.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

using namespace tarnhold;

TEST(WrapLabel, BreaksBeforeTheWordThatWouldPassTheWidth) {
    QLabel label;
    label.setText("alpha beta gamma");
    QFontMetrics m(label.font());
    // Room for "alpha beta " but not for "alpha beta gamma ".
    int width = m.horizontalAdvance("alpha beta ");
    WizardPage::wrapLabel(&label, width);
    EXPECT_EQ(label.text(), "<html>alpha beta <br>gamma </html>");
}

TEST(WrapLabel, TextsThatFitGetNoBreakAndKeepTheirBlanks) {
    struct Case {
        const char* text;
        const char* wrapped;
    };
    const Case cases[] = {
        {"one two", "<html>one two </html>"},
        {"a  b", "<html>a  b </html>"}, // two blanks: an empty word between
        {"end  ", "<html>end </html>"}, // blanks at the very end give no words
    };
    for (const auto& tc : cases) {
        QLabel label;
        label.setText(tc.text);
        WizardPage::wrapLabel(&label, 400);
        EXPECT_EQ(label.text().toStdString(), tc.wrapped) << tc.text;
    }
}

TEST(WrapLabel, AFirstWordWiderThanTheLimitIsPrecededByABreak) {
    QLabel label;
    label.setText("Tarnhold");
    WizardPage::wrapLabel(&label, 5);
    EXPECT_EQ(label.text(), "<html><br>Tarnhold </html>");
}
