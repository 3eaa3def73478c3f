/*
 * Checks that the program's windows can be used from the keyboard and by assistive tools. The
 * windows are the real ones on a delegate of fakes, made by the base fixture and marked as loaded
 * before each test. Helpers then collect the widgets Tab reaches, measure how well focus shows,
 * and list accessibility faults. Sheets and panels are opened through the model, their host or an
 * application request, and are checked only once they are there.
 */
#include "app/program/ProgramWindowsTesting.h"
#include "app/ui/history/HistorySearchView.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/menubar/MenuBarPanel.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "support/KeyboardChecks.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class ProgramKeyboardTest : public ProgramWindowsTest {
protected:
    // The tests start from a loaded model, so each can go straight to the windows.
    void SetUp() override {
        make();
        model().setLoaded(true);
    }

    void TearDown() override {
        // Put back while the windows still exist, because the base class destroys them. The focus
        // test ends in the dark scheme.
        preferences.set("appearanceMode", {std::string("light")});
        ProgramWindowsTest::TearDown();
    }

    // The window, active, with what Tab reaches in it.
    std::vector<QWidget*> activeStops(QWidget& window) {
        // Keyboard focus in Qt belongs to the active window, so activation is waited for before
        // the stops are used. The check is an EXPECT because a fatal ASSERT can't be used in a
        // function that returns a value.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return tabStops(window);
    }
};

TEST_F(ProgramKeyboardTest, EveryControlOfTheMainWindowAndTheSettingsShowsItsFocus) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        preferences.set("appearanceMode",
                        {std::string(scheme == ColorScheme::dark ? "dark" : "light")});
        // The braced list needs a single element type, so the main window is cast to QWidget* to
        // match the other two.
        for (QWidget* window :
             {static_cast<QWidget*>(windows->scenes().mainWindow()),
              &windows->scenes().openSettings(), &windows->scenes().openAbout()}) {
            const std::vector<QWidget*> stops = activeStops(*window);
            EXPECT_FALSE(stops.empty());
            for (QWidget* stop : stops) {
                SCOPED_TRACE(::testing::Message()
                             << window->objectName().toStdString() << ": "
                             << spokenName(*stop).toStdString()
                             << (scheme == ColorScheme::dark ? " dark" : " light"));
                // The contrast is taken against the canvas colour of the scheme being tested, not
                // a fixed one: 2.9 fails and 3.0 passes.
                EXPECT_GE(focusContrast(*stop, Theme::canvas.resolve(scheme)), 3.0);
            }
        }
    }
}

TEST_F(ProgramKeyboardTest, TabThroughTheSettingsFollowsTheReadingOrder) {
    const std::vector<QWidget*> stops = activeStops(windows->scenes().openSettings());
    // A combo box is named by its choice; its label reaches assistive tools as its label.
    EXPECT_EQ(spokenNames(stops),
              (std::vector<std::string>{
                  "Monitored Folders", "Open at Login", "Every 30 minutes", "Pause recording",
                  "Recent Files & Downloads", "All recent files on this computer",
                  "Application launches & closes", "Clipboard history (opt-in)",
                  "Record copies from unidentified applications",
                  "Excluded application IDs or names, comma separated", "7 days",
                  "Clear Clipboard History…", "Package changes", "New diagnostic report files",
                  "Choose Configuration Files", "Listing text", "Time Window: 7 days",
                  "Import Recent History"}));
    // A scroll area among the stops would cost a press of Tab without reaching a control.
    for (QWidget* stop : stops) {
        EXPECT_EQ(qobject_cast<QScrollArea*>(stop), nullptr);
    }
}

TEST_F(ProgramKeyboardTest, AssistiveToolsFindEveryWindowSheetAndControlNamed) {
    QMainWindow& main = *windows->scenes().mainWindow();
    // The result is a list of faults, empty when there are none. Comparing it with an empty list,
    // rather than asking whether it is empty, prints the faults when the check fails.
    EXPECT_EQ(accessibilityFaults(main), std::vector<std::string>{});
    EXPECT_EQ(accessibilityFaults(windows->scenes().openSettings()), std::vector<std::string>{});
    EXPECT_EQ(accessibilityFaults(windows->scenes().openAbout()), std::vector<std::string>{});

    // The model only asks for the sheet, which may appear later, hence the wait. It is dismissed
    // again before the next one is presented.
    model().setFolderManagerPresented(true);
    Sheet& setup = windows->workspace()->folderSetupSheet().sheet();
    ASSERT_TRUE(waitUntil([&] { return setup.isVisible(); }));
    EXPECT_EQ(accessibilityFaults(setup), std::vector<std::string>{});
    model().setFolderManagerPresented(false);

    model().setSaveSnapshotPresented(true);
    Sheet& snapshot = windows->workspace()->saveSnapshotSheet().sheet();
    ASSERT_TRUE(waitUntil([&] { return snapshot.isVisible(); }));
    EXPECT_EQ(accessibilityFaults(snapshot), std::vector<std::string>{});
    EXPECT_EQ(snapshot.windowTitle(), "Save a snapshot");
    model().cancelSavedSnapshot();

    // These two sheets are presented through their hosts instead of the model. Each must also have
    // a window title.
    for (HostedSheet* hosted :
         {&windows->workspace()->coverageSheet(), &windows->workspace()->importSheet()}) {
        hosted->setPresented(true);
        Sheet& sheet = hosted->sheet();
        ASSERT_TRUE(waitUntil([&] { return sheet.isVisible(); }));
        EXPECT_EQ(accessibilityFaults(sheet), std::vector<std::string>{})
            << sheet.windowTitle().toStdString();
        EXPECT_FALSE(sheet.windowTitle().isEmpty());
        hosted->setPresented(false);
    }

    emit ApplicationRequests::shared().openSearch();
    // The cast is valid because the base fixture's factory builds a HistorySearchController for
    // the delegate.
    QWidget* panel = static_cast<HistorySearchController&>(delegate->historySearch()).panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(accessibilityFaults(*panel), std::vector<std::string>{});
    auto* view = panel->findChild<HistorySearchView*>();
    ASSERT_NE(view, nullptr);
    // The dialog role and the name are expected on the view inside the panel. Qt keeps ownership
    // of the interface, so it is not deleted here.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->role(), QAccessible::Dialog);
    EXPECT_EQ(shown->text(QAccessible::Name), "Search Kestrune");
}

// Derived from the base fixture directly: the SetUp of ProgramKeyboardTest calls make() before a
// test body could announce a tray.
class TrayPanelAccessTest : public ProgramWindowsTest {};

TEST_F(TrayPanelAccessTest, AssistiveToolsFindTheTrayPanelAndEveryControlInItNamed) {
    // Must come before make(), which starts the scenes and with them the first look for a tray.
    trayAvailable = true;
    make();
    model().setLoaded(true);
    windows->scenes().showTrayPanel();
    MenuBarPanel* panel = windows->scenes().trayPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(accessibilityFaults(*panel), std::vector<std::string>{});
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
