#pragma once
// What the window tests read from a screenshot: the rows of the game's icon (its blue shield) that a
// picture shows, and where the lowest text of an area ends.

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>

inline bool shieldBlue(QColor c) {
    return c.alpha() > 200 && c.blue() > c.red() + 40;
}

// The rows of the image, inside the area, that show some of the shield.
inline int shieldRows(const QImage& image, const QRect& area) {
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool any = false;
        for (int x = area.left(); x <= area.right() && !any; ++x)
            any = shieldBlue(image.pixelColor(x, y));
        rows += any;
    }
    return rows;
}

// The lowest row of the area that holds text (a dark pixel), or -1.
inline int lowestTextRow(const QImage& image, const QRect& area) {
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 100)
                return y;
        }
    return -1;
}
