#include "ui/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace tarnhold::windowFrame {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A window manager that supports the request answers within a few event-loop turns; one that
// does not answer in this time is taken as not telling, and the frame is learnt once shown.
constexpr int kFramePolls = 200;
constexpr auto kFramePollInterval = std::chrono::milliseconds(5);

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a property of that type; empty when it is not set.
std::vector<uint32_t> values32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                               xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr),
                                        &std::free);
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// _NET_FRAME_EXTENTS is left, right, top, bottom.
std::optional<QMargins> frameExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
    std::vector<uint32_t> v = values32(c, window, extents, XCB_ATOM_CARDINAL);
    if (v.size() != 4)
        return std::nullopt;
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

QMargins knownFrame(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QMargins askWindowManager(QWidget* window) {
    xcb_connection_t* c = x11Connection();
    if (!c)
        return {};
    // Creates the native window (not yet shown), which the window manager measures.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = rootOf(c, id);
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return {};
    if (auto known = frameExtents(c, id, extents))
        return *known;
    bool supported = false;
    for (uint32_t a : values32(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM))
        supported = supported || a == request;
    if (!supported)
        return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    for (int i = 0; i < kFramePolls; ++i) {
        if (auto answer = frameExtents(c, id, extents))
            return *answer;
        std::this_thread::sleep_for(kFramePollInterval);
    }
    return {};
}

// Runs the placement once more when the shown window turns out to have another frame.
class PlaceWhenFramed : public QObject {
public:
    PlaceWhenFramed(QWidget* window, const QMargins& assumed, std::function<void(const QMargins&)> place)
        : QObject(window), window_(window), assumed_(assumed), place_(std::move(place)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            const QMargins frame = knownFrame(window_);
            if (!frame.isNull() && frame != assumed_) {
                window_->removeEventFilter(this);
                deleteLater();
                place_(frame);
            }
        }
        return false;
    }

private:
    QWidget* window_;
    QMargins assumed_;
    std::function<void(const QMargins&)> place_;
};

} // namespace

QMargins expected(QWidget* window) {
    const QMargins known = knownFrame(window);
    if (!known.isNull() || window->isVisible())
        return known;
    return askWindowManager(window);
}

void moveFrameTo(QWidget* window, QPoint outer, const QMargins& frame) {
    // Qt moves a window by the frame it knows; one whose frame it does not know yet by its inside.
    const QMargins known = knownFrame(window);
    const QPoint shift(frame.left() - known.left(), frame.top() - known.top());
    if (window->testAttribute(Qt::WA_WState_Created))
        window->move(outer + shift);
    else
        window->move(outer);
}

QPoint centredOnScreen(QSize outer) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.x() + (screen.width() - outer.width()) / 2,
            screen.y() + (screen.height() - outer.height()) / 2};
}

QPoint topLeftInsideAvailableArea(QPoint outer) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    return {std::max(outer.x(), available.left()), std::max(outer.y(), available.top())};
}

void withoutMaximiseButton(QWidget* window) {
    Qt::WindowFlags flags =
        window->windowFlags() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (window->windowType() == Qt::Window)
        flags |= Qt::WindowMinimizeButtonHint;
    window->setWindowFlags(flags & ~Qt::WindowMaximizeButtonHint);
}

void placeFramed(QWidget* window, std::function<void(const QMargins&)> place) {
    const QMargins frame = expected(window);
    place(frame);
    window->installEventFilter(new PlaceWhenFramed(window, frame, std::move(place)));
}

void showNoTitle(QWidget* window) {
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const char blank = ' ';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8, 1,
                        &blank);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, &blank);
    xcb_flush(c);
}

} // namespace tarnhold::windowFrame
