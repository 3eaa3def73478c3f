/*
 * Sends ctrl+shift+space to the X display through the xdotool program and checks that a started
 * shortcut reports it. The helper returns once xdotool has exited, and the tests then run an event
 * loop until the press shows up as a signal or a visible panel. All tests share the one
 * QApplication built in main.
 */
#include "app/model/AppModelTesting.h"
#include "app/platform/XcbGlobalShortcut.h"
#include "app/ui/history/HistorySearchController.h"
#include "support/RecordingPathServices.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>

#include <gtest/gtest.h>

namespace kestrune::testing {
namespace {

// Presses keys on the display as a keyboard would.
void xdotool(const QStringList& arguments) {
    // A failed ASSERT returns from this helper only, so the calling test goes on to its wait.
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0);
}

void pressShortcut() {
    xdotool({"key", "ctrl+shift+space"});
}

// Runs the event loop until `shortcut` reports a press.
void waitForPress(GlobalShortcut& shortcut) {
    // There is no time limit: if no press is reported, the loop runs on.
    QEventLoop loop;
    QObject::connect(&shortcut, &GlobalShortcut::activated, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(GlobalShortcutX11, ThePressedKeyIsReportedAlsoWithNumLockOn) {
    XcbGlobalShortcut shortcut;
    shortcut.start();
    ASSERT_TRUE(shortcut.available());
    int presses = 0;
    QObject::connect(&shortcut, &GlobalShortcut::activated, [&presses] { ++presses; });

    pressShortcut();
    waitForPress(shortcut);
    EXPECT_EQ(presses, 1);

    xdotool({"key", "Num_Lock"});
    pressShortcut();
    waitForPress(shortcut);
    // Num_Lock toggles, so this second press restores the state that later tests start from.
    xdotool({"key", "Num_Lock"});
    EXPECT_EQ(presses, 2);
    shortcut.stop();
    EXPECT_FALSE(shortcut.available());
}

TEST(GlobalShortcutX11, AKeyAnotherClientHoldsIsUnavailableUntilItIsGivenBack) {
    XcbGlobalShortcut holder;
    holder.start();
    ASSERT_TRUE(holder.available());

    XcbGlobalShortcut second;
    second.start();
    EXPECT_FALSE(second.available());

    // The holder must stop first; the same `second` object, refused once, can then be started
    // again.
    holder.stop();
    second.start();
    EXPECT_TRUE(second.available());
}

class SearchPanelX11 : public ModelTest {};

TEST_F(SearchPanelX11, TheShortcutShowsTheSearchPanel) {
    make();
    HistorySearchController search(*model, std::make_unique<XcbGlobalShortcut>(),
                                   std::make_unique<RecordingPasteboard>());
    search.registerShortcut();
    ASSERT_TRUE(search.shortcutAvailable());
    EXPECT_EQ(search.panel(), nullptr);
    pressShortcut();
    while (!search.panel() || !search.panel()->isVisible()) {
        QEventLoop loop;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(search.panel()->size(), QSize(580, 420));
    search.stop();
}

} // namespace
} // namespace kestrune::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Built after InitGoogleTest has taken its own flags out of argv.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
