#pragma once
// The window manager's frame around a top-level window, so that windows are placed and sized by
// their outer size as on the original platform, and the title the window manager shows.

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

namespace tarnhold::windowFrame {

// The frame that the window manager puts around the window: the one it has, once it is framed;
// before that, asked of the window manager where it can tell in advance (X11's
// _NET_REQUEST_FRAME_EXTENTS); none where no window manager reports one.
QMargins expected(QWidget* window);

// Moves the window so that the outer top-left corner of the given frame lies at outer.
void moveFrameTo(QWidget* window, QPoint outer, const QMargins& frame);

// The outer top-left corner of a window of that outer size centred on the whole primary screen.
QPoint centredOnScreen(QSize outer);

// The outer top-left corner moved right and down into the primary screen's available area where it
// lies above or left of it, so that a window too tall for the screen keeps its title bar (and with
// it the means to move it) on the screen.
QPoint topLeftInsideAvailableArea(QPoint outer);

// A top-level window of fixed size offers no maximise button: Qt asks the window manager for one (in
// _MOTIF_WM_HINTS on X11) unless the window flags name the buttons it has; dialogs (the message
// boxes) name theirs already. Call before the window is shown.
void withoutMaximiseButton(QWidget* window);

// Places a window that is not shown yet: place runs now with the expected frame, so the window
// does not jump once framed, and, for a window manager that tells the frame only once the window
// is shown, once more with the real frame when that differs.
void placeFramed(QWidget* window, std::function<void(const QMargins&)> place);

// The title bar shows no text. On X11 Qt writes the application's name into an empty title, and
// a window manager writes a name of its own ("Unnamed Window") for an empty one, so the title the
// window manager reads is a blank.
void showNoTitle(QWidget* window);

} // namespace tarnhold::windowFrame
