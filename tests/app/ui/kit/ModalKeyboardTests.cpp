#include "app/ui/kit/ApplicationRequests.h"
#include "support/TwoCommandDialogs.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// A window manager like openbox gives no focus to a new transient window and keeps it with the
// window behind: the sheet or alert takes the keyboard itself, and Tab, Ctrl+Q and Escape reach
// it through the window system.
TEST(ModalKeyboard, ASheetOrAlertTakesTheKeyboardFromTheWindowBehindIt) {
    struct Case {
        const char* name;
        std::function<QDialog*(QWidget&)> make;
    };
    const Case cases[] = {{"sheet", twoCommandSheet}, {"alert", twoCommandAlert}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
        QDialog* dialog = c.make(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        // The window manager keeps the focus with the window behind.
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow(); }));
        ASSERT_TRUE(
            waitUntil([&] { return QGuiApplication::focusWindow() == dialog->windowHandle(); }));

        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->window(), dialog);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
        QWidget* second = QApplication::focusWidget();
        EXPECT_NE(second, first);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->window(), dialog);

        int quits = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &ApplicationRequests::shared(), &ApplicationRequests::quit, [&quits] { ++quits; });
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(quits, 1);
        QObject::disconnect(counting);

        const QPointer<QDialog> open(dialog);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        EXPECT_TRUE(open.isNull() || !open->isVisible());
        delete open.data();
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
