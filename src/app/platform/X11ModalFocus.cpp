/*
 * Keeps the keyboard on a modal dialog under X11 by setting the input focus directly. The entry
 * point checks once at once and installs one event filter for the whole process. When the filter
 * sees focus arrive on a blocked window, it queues another check for the dialog that is modal at
 * that moment. Each check asks the server where the focus is now, so an outdated event moves
 * nothing.
 */
#include "app/platform/X11ModalFocus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kestrune {

namespace {

// Null without an application object or on another platform such as Wayland; both callers then do
// nothing.
xcb_connection_t* x11Connection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window of this application that holds the X11 focus, if one does.
QWidget* focusedWindow(xcb_connection_t* connection) {
    // This waits for a round trip to the server, so the answer does not depend on what Qt has
    // processed so far.
    const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(connection);
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, asked, nullptr), &std::free);
    if (!focus) {
        return nullptr;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->internalWinId() == focus->focus) {
            return window;
        }
    }
    return nullptr;
}

// A window-modal dialog blocks just the top-level window its parent sits in: with a button in
// window A as parent, it blocks A and not B. A hidden dialog blocks nothing.
bool blocks(const QWidget& modal, const QWidget& window) {
    if (&window == &modal || !modal.isVisible()) {
        return false;
    }
    if (modal.windowModality() == Qt::ApplicationModal) {
        return true;
    }
    return modal.windowModality() == Qt::WindowModal && modal.parentWidget() &&
           modal.parentWidget()->window() == &window;
}

// Sets the focus itself, at once: no window manager is asked.
void giveFocus(xcb_connection_t* connection, QWidget& modal) {
    const QWindow* handle = modal.windowHandle();
    // The server refuses focus for a window that is not viewable, so an unexposed dialog is left
    // alone.
    if (!handle || !handle->isExposed()) {
        return;
    }
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(modal.internalWinId()), XCB_CURRENT_TIME);
    // Without the flush the request could stay in xcb's output buffer.
    xcb_flush(connection);
}

void passIfBehind(QWidget& modal) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return;
    }
    const QWidget* focused = focusedWindow(connection);
    if (focused && blocks(modal, *focused)) {
        giveFocus(connection, modal);
    }
}

// Sees the focus arrive on a window of this application, before Qt does.
class FocusArrivals final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The mask drops the bit that marks events sent by another client: 0x89 becomes 9,
        // XCB_FOCUS_IN.
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN) {
            return false;
        }
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        // These details mean the focus merely follows the pointer, or came back from a child of
        // the same window.
        if (focus->detail == XCB_NOTIFY_DETAIL_POINTER ||
            focus->detail == XCB_NOTIFY_DETAIL_INFERIOR) {
            return false;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            return false;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // internalWinId() reads the id without creating a native window, as winId() would.
            if (window->internalWinId() == focus->event && blocks(*modal, *window)) {
                // After Qt has handled the arrival.
                QTimer::singleShot(0, modal, [shown = QPointer<QWidget>(modal)] {
                    if (shown) {
                        passIfBehind(*shown);
                    }
                });
                break;
            }
        }
        // False lets Qt handle the event as usual.
        return false;
    }
};

} // namespace

void keepX11KeyboardOnModal(QWidget& modal) {
    if (!x11Connection()) {
        return;
    }
    static FocusArrivals arrivals;
    [[maybe_unused]] static const bool watching = [] {
        qApp->installNativeEventFilter(&arrivals);
        return true;
    }();
    // Focus that already rests on a blocked window brings no new event, so it is checked here.
    passIfBehind(modal);
}

} // namespace kestrune
