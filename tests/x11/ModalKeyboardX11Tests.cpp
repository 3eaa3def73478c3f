#include "app/ui/kit/ApplicationRequests.h"
#include "support/TwoCommandDialogs.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace kestrune {
namespace {

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// What a window manager does when it gives a window the focus at once.
void focusAsAWindowManager(const QWidget& window) {
    xcb_set_input_focus(connection(), XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection());
}

xcb_window_t focusedWindow() {
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr),
        &std::free);
    return focus ? focus->focus : XCB_NONE;
}

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0);
}

// A window manager that keeps the focus with the window behind a new sheet or alert (as openbox
// does for a transient whose window was not focused) gives the focus to that window: the sheet
// or alert takes it from there at once, and the keys a person presses reach it.
TEST(ModalKeyboardX11, ASheetOrAlertTakesTheKeyboardFromTheWindowBehindIt) {
    const std::function<QDialog*(QWidget&)> makers[] = {twoCommandSheet, twoCommandAlert};
    for (const auto& make : makers) {
        QWidget window;
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        focusAsAWindowManager(window);
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));

        QDialog* dialog = make(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QDialog> open(dialog);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        focusAsAWindowManager(window);
        ASSERT_TRUE(waitUntil([&] { return focusedWindow() == dialog->winId(); }));
        ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow(); }));

        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        xdotool({"key", "Tab"});
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != first; }));
        EXPECT_EQ(QApplication::focusWidget()->window(), dialog);

        int quits = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &ApplicationRequests::shared(), &ApplicationRequests::quit, [&quits] { ++quits; });
        xdotool({"key", "ctrl+q"});
        EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
        QObject::disconnect(counting);

        xdotool({"key", "Escape"});
        EXPECT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }));
        delete open.data();
    }
}

} // namespace
} // namespace kestrune
