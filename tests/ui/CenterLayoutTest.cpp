// The single-component centring layout: placement, oversize components, margins and its sizes.

#include "ui/CenterLayout.h"
#include "engine/base/Errors.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace tarnhold;

namespace {

// Fixed hints give a test exact control over what the layout reads. A plain QWidget that has no
// layout of its own reports an invalid size for both.
class Sized : public QWidget {
public:
    Sized(QSize preferred, QSize minimum) : preferred_(preferred), minimum_(minimum) {}
    QSize sizeHint() const override { return preferred_; }
    QSize minimumSizeHint() const override { return minimum_; }

private:
    QSize preferred_, minimum_;
};

// One row of the table: the container's size, the layout's margins, the component's preferred size
// and the rectangle it should end up with, in container coordinates.
struct Placement {
    const char* name;
    QSize container;
    QMargins margins;
    QSize preferred;
    QRect bounds;
};

class CenterLayoutPlacement : public testing::TestWithParam<Placement> {};

TEST_P(CenterLayoutPlacement, PlacesTheComponent) {
    const Placement& p = GetParam();
    QWidget container;
    auto* layout = new CenterLayout(&container);
    layout->setContentsMargins(p.margins);
    auto* child = new Sized(p.preferred, QSize(1, 1));
    layout->addWidget(child);
    // The layout gets its rectangle directly, so the container is neither shown nor resized and no
    // event loop has to run.
    layout->setGeometry(QRect(QPoint(0, 0), p.container));
    EXPECT_EQ(child->geometry(), p.bounds);
}

// Half the spare room goes before the component: (100 - 60) / 2 = 20. Halves truncate toward zero,
// so 39 spare pixels give 19, and -1 gives 0, which is why a component one pixel too wide keeps
// its 101 pixels. At -2 the offset would be -1, and the component is cut to the room instead. With
// margins 10, 4, 30 and 6 the room is 60 by 40, so x is 10 + 20 and y is 4 + 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, CenterLayoutPlacement,
    testing::Values(
        Placement{"Centred", {100, 50}, {}, {60, 20}, {20, 15, 60, 20}},
        Placement{"OddRemainderTruncates", {100, 50}, {}, {61, 21}, {19, 14, 61, 21}},
        Placement{"OnePixelTooWideKeepsItsWidth", {100, 50}, {}, {101, 20}, {0, 15, 101, 20}},
        Placement{"TwoPixelsTooWideFillsTheWidth", {100, 50}, {}, {102, 20}, {0, 15, 100, 20}},
        Placement{"TooTallFillsTheHeight", {100, 50}, {}, {60, 60}, {20, 0, 60, 50}},
        Placement{"InsideTheMargins", {100, 50}, {10, 4, 30, 6}, {20, 20}, {30, 14, 20, 20}},
        Placement{
            "TooWideForTheRoomInsideTheMargins", {100, 50}, {10, 0, 10, 0}, {90, 20}, {10, 15, 80, 20}}),
    [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST(CenterLayout, SizesAreThoseOfTheComponentWithoutMargins) {
    QWidget container;
    auto* layout = new CenterLayout(&container);
    layout->setContentsMargins(5, 5, 5, 5);
    // A layout that counted its margins of 5 would report 70 by 30 and 40 by 20 here.
    layout->addWidget(new Sized(QSize(60, 20), QSize(30, 10)));
    EXPECT_EQ(layout->sizeHint(), QSize(60, 20));
    EXPECT_EQ(layout->minimumSize(), QSize(30, 10));
}

TEST(CenterLayout, RefusesAnyCountButOne) {
    QWidget empty;
    auto* none = new CenterLayout(&empty);
    QWidget crowded;
    auto* two = new CenterLayout(&crowded);
    two->addWidget(new QWidget);
    two->addWidget(new QWidget);
    for (CenterLayout* layout : {none, two}) {
        // The unary plus turns each lambda into a plain function pointer; without it the three
        // would have different types and could not share one list.
        for (auto operation :
             {+[](CenterLayout* l) { l->sizeHint(); }, +[](CenterLayout* l) { l->minimumSize(); },
              +[](CenterLayout* l) { l->setGeometry(QRect(0, 0, 10, 10)); }}) {
            try {
                operation(layout);
                ADD_FAILURE() << "no error with " << layout->count() << " components";
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "CenterLayout must have exactly one component");
            }
        }
    }
}

} // namespace
