/*
 * Holds its items in a list, as QLayout demands, but measures and places through onlyItem(), which
 * throws unless there is exactly one. Adding a second item therefore succeeds, and the error comes
 * at the next size query or placement.
 */
#include "ui/CenterLayout.h"

#include "engine/base/Errors.h"

namespace tarnhold {

CenterLayout::CenterLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

CenterLayout::~CenterLayout() {
    // The layout owns its items, so it deletes what is left.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void CenterLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* CenterLayout::itemAt(int index) const {
    // QList::value gives null for an index out of range, which is how Qt's loops over a layout
    // find the end.
    return items_.value(index);
}

QLayoutItem* CenterLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int CenterLayout::count() const {
    return int(items_.size());
}

QLayoutItem* CenterLayout::onlyItem() const {
    if (items_.size() != 1)
        throw Error("CenterLayout must have exactly one component");
    return items_.front();
}

QSize CenterLayout::sizeHint() const {
    return onlyItem()->sizeHint();
}

QSize CenterLayout::minimumSize() const {
    return onlyItem()->minimumSize();
}

void CenterLayout::setGeometry(const QRect& rect) {
    QLayoutItem* item = onlyItem();
    QLayout::setGeometry(rect);
    int left, top, right, bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    // With a width of 300 and margins of 10, the room is 280; a component 100 wide gets x = 90 and
    // starts 100 from the left edge.
    const int roomWidth = rect.width() - left - right;
    const int roomHeight = rect.height() - top - bottom;
    const QSize preferred = item->sizeHint();
    int w = preferred.width();
    int h = preferred.height();
    // Integer division truncates toward zero, so a component one pixel too wide still starts at 0.
    int x = (roomWidth - w) / 2;
    if (x < 0) {
        x = 0;
        w = roomWidth;
    }
    int y = (roomHeight - h) / 2;
    if (y < 0) {
        y = 0;
        h = roomHeight;
    }
    item->setGeometry(QRect(rect.x() + x + left, rect.y() + y + top, w, h));
}

} // namespace tarnhold
