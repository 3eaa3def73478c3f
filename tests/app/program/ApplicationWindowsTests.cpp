/*
 * Runs the program's windows together with their model and delegate, and checks how menus, keys,
 * sheets, alerts, the tray and notifications act on each other. A test first sets what the fixture
 * should build with, such as trayAvailable or madeNotifications, then calls make(), and after that
 * works through windows, delegate and model(). Quitting is seen in two steps: the delegate has the
 * request as soon as the action returns, while the quits count is waited for. Requests from
 * outside the windows are played by emitting the shared ApplicationRequests signals.
 */
#include "app/model/DelegateTesting.h"
#include "app/program/ApplicationWindows.h"
#include "app/program/ProgramWindowsTesting.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/menubar/MenuBarPanel.h"
#include "app/ui/menubar/RecordingControls.h"
#include "app/ui/scenes/KestruneApp.h"
#include "app/ui/settings/SearchShortcutStatus.h"
#include "app/ui/settings/UpdateSettings.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "support/FakeGlobalShortcut.h"
#include "support/RecordingPathServices.h"
#include "support/PrivateSessionBus.h"
#include "support/ScriptedAppearance.h"
#include "support/SilentNotificationService.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace kestrune::testing {

namespace {
namespace KESTRUNE_THIS_FILE {

using ApplicationWindowsTest = ProgramWindowsTest;

// The request is checked without waiting, right after the trigger; the quit itself may need the
// event loop, hence waitUntil.
TEST_F(ApplicationWindowsTest, QuitGoesThroughTheDelegatesQuitRequest) {
    make();
    QAction* quit = firstMenuItem("Quit Kestrune");
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_TRUE(delegate->quitRequested());
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
}

TEST_F(ApplicationWindowsTest, AnOpenSheetRefusesQuitBeforeAnythingStopsButFolderSetupDoesNot) {
    make();
    QAction* quit = firstMenuItem("Quit Kestrune");
    model().setSaveSnapshotPresented(true);
    // Makes sure the sheet is really open, so that the missing quit request below is due to it.
    ASSERT_TRUE(windows->workspace()->saveSnapshotSheet().sheet().isVisible());
    quit->trigger();
    EXPECT_FALSE(delegate->quitRequested());

    // The first sheet is closed before the second try, so folder setup is the only sheet open when
    // the same action is triggered again.
    windows->workspace()->saveSnapshotSheet().sheet().reject();
    model().setFolderManagerPresented(true);
    ASSERT_TRUE(windows->workspace()->folderSetupSheet().sheet().isVisible());
    quit->trigger();
    EXPECT_TRUE(delegate->quitRequested());
}

// The window's alert open now, if any.
QMessageBox* openAlert() {
    // Qt also lists hidden top-level windows here, so an alert that was closed but not yet deleted
    // has to be passed over.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* alert = qobject_cast<QMessageBox*>(window); alert && alert->isVisible()) {
            return alert;
        }
    }
    return nullptr;
}

// An alert blocks the keys of the window under it, also of the first-run sheet it may cover.
class StartUpAlertTest : public ApplicationWindowsTest,
                         public ::testing::WithParamInterface<bool> {};

TEST_P(StartUpAlertTest, CtrlQInTheAlertClosesItAndQuits) {
    make();
    // The sheet is presented before the error, so in this run the alert opens while the sheet is
    // already there.
    if (GetParam()) {
        model().setFolderManagerPresented(true);
    }
    model().setError("Kestrune couldn’t read its history. Your existing file has not been "
                     "overwritten. The disk went away.");
    QMessageBox* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    // Qt matches a window's shortcuts only while that window is active, so the key has to wait for
    // the alert's activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert));
    QTest::keyClick(alert, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(delegate->quitRequested());
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
}

// Bool() gives two runs: false with the alert over the bare window, true with the folder setup
// sheet open as well.
INSTANTIATE_TEST_SUITE_P(OverTheWindowOrTheFirstRunSheet, StartUpAlertTest, ::testing::Bool());

TEST_F(ApplicationWindowsTest, CtrlQInTheFirstRunSheetQuits) {
    make();
    model().setFolderManagerPresented(true);
    Sheet& sheet = windows->workspace()->folderSetupSheet().sheet();
    // No alert is open here; the key goes to the sheet itself, which must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(delegate->quitRequested());
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
}

TEST_F(ApplicationWindowsTest, WithoutATrayClosingTheMainWindowKeepsRunningAndSaysHowToQuitOnce) {
    make();
    model().setLoaded(true);
    QMainWindow& main = *windows->scenes().mainWindow();
    // An open sheet does not hold the window: the program runs on either way.
    model().setSaveSnapshotPresented(true);
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(delegate->quitRequested());
    // Recording goes on with the window hidden, which is why the notification expected below is
    // the one made with true.
    EXPECT_TRUE(model().canRecord());
    ASSERT_EQ(notifications->sent.size(), 1u);
    EXPECT_EQ(notifications->sent.at(0), keptRunningNotification(true));

    // Opening Kestrune again (a second start calls this over the bus) shows the hidden window.
    emit ApplicationRequests::shared().openMainWindow();
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.close());
    // Still one after the second close: the hint is sent for the first close only, not again after
    // the window was reopened.
    EXPECT_EQ(notifications->sent.size(), 1u);

    // An open save sheet refuses to quit, so it has to go before the notification's action is
    // chosen.
    windows->workspace()->saveSnapshotSheet().sheet().reject();
    // "quit" is the key of the notification's action, not its label.
    notifications->choose("quit");
    EXPECT_TRUE(delegate->quitRequested());
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
}

TEST(KeptRunningNotification, SaysWhatGoesOnAndHowToQuit) {
    const DesktopNotification recording = keptRunningNotification(true);
    EXPECT_EQ(recording.summary, "Kestrune Is Still Recording");
    EXPECT_EQ(recording.body, "Its window is closed, but Kestrune keeps recording in the "
                              "background. To quit, choose “Quit Kestrune” here, or open Kestrune "
                              "again and press Ctrl+Q.");
    // Each action is a pair of key and label: the key comes back when the user chooses it, the
    // label is what the button shows.
    EXPECT_EQ(recording.actions, (std::vector<std::pair<std::string, std::string>>{
                                     {"quit", "Quit Kestrune"}}));
    const DesktopNotification paused = keptRunningNotification(false);
    EXPECT_EQ(paused.summary, "Kestrune Is Still Running");
    // Only the opening sentence differs in what is checked here; the paused text is not compared
    // to its end.
    EXPECT_TRUE(paused.body.starts_with("Its window is closed and recording is paused."));
}

TEST_F(ApplicationWindowsTest, ANotificationServiceThatNeverAnswersDoesNotHoldTheClose) {
    PrivateSessionBus bus;
    QDBusConnection daemon = bus.secondConnection();
    SilentNotificationService silent;
    // The object is registered before the service name, so a call that finds the name also finds
    // the object.
    ASSERT_TRUE(daemon.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &silent,
                                      QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(daemon.registerService(QStringLiteral("org.freedesktop.Notifications")));
    // Put in place before make(), so the windows are built with a real bus client in place of the
    // recording fake.
    madeNotifications = std::make_unique<FreedesktopNotifications>(bus.connection());
    make();
    QMainWindow& main = *windows->scenes().mainWindow();
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(main.isVisible());
    // Waits for the call to reach the service, which shows that the close above did send a
    // notification and did not wait for its answer.
    ASSERT_TRUE(waitUntil([&] { return silent.calls == 1; }));
    EXPECT_FALSE(delegate->quitRequested());
    // Torn down by hand while the bus, the second connection and the service still live, as these
    // locals end before the framework's own TearDown. That one runs afterwards too, so TearDown
    // must bear being called twice.
    TearDown();
}

TEST_F(ApplicationWindowsTest, WithATrayClosingTheMainWindowKeepsTheProgramRunning) {
    // Has to be set before make(), which builds the scenes with or without a tray icon.
    trayAvailable = true;
    make();
    QMainWindow& main = *windows->scenes().mainWindow();
    EXPECT_NE(windows->scenes().trayIcon(), nullptr);
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(delegate->quitRequested());
    emit ApplicationRequests::shared().openMainWindow();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(ApplicationWindowsTest, SearchHistoryShowsThePanelAndTheSettingsFollowTheShortcut) {
    make();
    // An unchecked downcast: it holds only as long as the delegate's history search is a
    // HistorySearchController.
    auto& search = static_cast<HistorySearchController&>(delegate->historySearch());
    QMenu* file = menu("File");
    QAction* item = nullptr;
    for (QAction* action : file->actions()) {
        // The text of an action keeps its mnemonic mark, so the ampersand belongs to the
        // comparison.
        if (action->text() == "Searc&h History…") {
            item = action;
        }
    }
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_NE(search.panel(), nullptr);
    EXPECT_TRUE(search.panel()->isVisible());

    // The bus's ShowSearch comes the same way.
    search.panel()->hide();
    emit ApplicationRequests::shared().openSearch();
    EXPECT_TRUE(search.panel()->isVisible());

    auto* status = windows->scenes().openSettings().findChild<SearchShortcutStatus*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->value(), "Shortcut unavailable; use the tray icon or Search History…");
    // The settings are already open, so the label has to follow the change without being built
    // again.
    shortcut->setAvailable(true);
    EXPECT_EQ(status->value(), "Ctrl+Shift+Space");
}

TEST_F(ApplicationWindowsTest, TheMainWindowShowsTheWorkspaceOnTheModel) {
    make();
    QMainWindow* main = windows->scenes().mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->centralWidget(), windows->workspace());
}

// Every widget has its place when the window first paints: a layout left for later painted the
// whole window again right after the first time.
TEST_F(ApplicationWindowsTest, TheMainWindowIsLaidOutBeforeItsFirstPaint) {
    make();
    QMainWindow& main = *windows->scenes().mainWindow();
    // Where each visible widget is.
    const auto places = [&] {
        // Maps each visible widget to its class, position and size, for example "QLabel 10,20
        // 100×30". Positions are relative to the parent, so children do not count as moved when
        // only their parent moves.
        std::map<const QWidget*, std::string> found;
        for (const QWidget* widget : main.findChildren<QWidget*>()) {
            if (widget->isVisible()) {
                const QRect place = widget->geometry();
                found[widget] = std::string(widget->metaObject()->className()) + " " +
                                std::to_string(place.x()) + "," + std::to_string(place.y()) +
                                " " + std::to_string(place.width()) + "×" +
                                std::to_string(place.height());
            }
        }
        return found;
    };
    // The places are taken before the test waits for the window to be exposed, then again once the
    // pending events have run.
    const std::map<const QWidget*, std::string> shown = places();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QCoreApplication::processEvents();
    std::map<const QWidget*, std::string> painted = places();
    std::string moved;
    for (const auto& [widget, place] : shown) {
        // A widget missing from the second map was hidden or deleted meanwhile. The pointers serve
        // as keys only from here on, so a deleted widget is not touched.
        const std::string now = painted.count(widget) ? painted[widget] : "hidden";
        if (now != place) {
            moved += place + " → " + now + "\n";
        }
        // What is left after this loop are the widgets that were not visible the first time.
        painted.erase(widget);
    }
    for (const auto& [widget, place] : painted) {
        moved += "shown later: " + place + "\n";
    }
    // Comparing with an empty text makes a failure print every widget that moved, with both
    // places.
    EXPECT_EQ(moved, "");
}

TEST_F(ApplicationWindowsTest, AnImportPreviewOpensInTheWindowThatAskedForIt) {
    make();
    model().setLoaded(true);
    QWidget& settings = windows->scenes().openSettings();
    WorkspaceView& workspace = *windows->workspace();
    // Looks the sheet up anew on each call, and gives null both when there is none and when it is
    // hidden.
    const auto settingsSheet = [&] {
        Sheet* sheet = settings.findChild<Sheet*>();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    };

    // The flag names the window and is set before the preview is presented, here and in the second
    // half.
    model().setImportInSettings(true);
    model().setImportPresented(true);
    ASSERT_NE(settingsSheet(), nullptr);
    EXPECT_FALSE(workspace.importSheet().isPresented());
    settingsSheet()->reject();
    EXPECT_FALSE(model().importPresented());
    // Closing the preview clears importPresented but leaves this flag, so the next import has to
    // set it for its own window.
    EXPECT_TRUE(model().importInSettings());
    EXPECT_EQ(settingsSheet(), nullptr);

    model().setImportInSettings(false);
    model().setImportPresented(true);
    EXPECT_TRUE(workspace.importSheet().isPresented());
    EXPECT_EQ(settingsSheet(), nullptr);
    workspace.importSheet().sheet().reject();
    EXPECT_FALSE(model().importPresented());
}

TEST_F(ApplicationWindowsTest, UpdateViewsAppearOnlyOnceTheControllerSaysUpdatesAreAvailable) {
    // Pairs an application identifier with whether updates are available once the launch has
    // finished.
    const std::vector<std::pair<std::string, bool>> builds = {
        {std::string(AppDataLocation::fallbackIdentifier), false},
        {std::string(AppDataLocation::betaIdentifier), true},
    };
    for (const auto& [identifier, available] : builds) {
        SCOPED_TRACE(identifier);
        make(identifier);
        QAction* command = firstMenuItem("Check for Updates…");
        ASSERT_NE(command, nullptr);
        auto* section = windows->scenes().openSettings().findChild<UpdateSettings*>();
        ASSERT_NE(section, nullptr);
        // Hidden for both identifiers before the launch finishes, even for the one that will offer
        // updates.
        EXPECT_FALSE(command->isVisible());
        EXPECT_FALSE(section->isVisible());

        delegate->launchFinished();
        EXPECT_EQ(command->isVisible(), available);
        EXPECT_EQ(section->isVisible(), available);
        // Lets the start-up work end before the windows are torn down.
        EXPECT_TRUE(waitUntil([&] { return !model().isStarting(); }));
        // Each round builds its own windows with make(), so those of the last identifier have to
        // go first.
        TearDown();
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST_F(ApplicationWindowsTest, WithoutATrayThePanelIsNeverShown) {
    make();
    EXPECT_EQ(windows->scenes().trayIcon(), nullptr);
    // Asking for the panel without a tray does nothing: no panel is made, so the pointer stays
    // null.
    windows->scenes().showTrayPanel();
    EXPECT_EQ(windows->scenes().trayPanel(), nullptr);
    EXPECT_EQ(windows->scenes().trayMenu(), nullptr);
}

TEST_F(ApplicationWindowsTest, TheTrayMenuAndPanelReachTheMainWindowAndTheQuitRequest) {
    trayAvailable = true;
    make();
    KestruneApp& scenes = windows->scenes();
    ASSERT_NE(scenes.trayMenu(), nullptr);
    QStringList items;
    for (QAction* action : scenes.trayMenu()->actions()) {
        // Mnemonic marks are taken out, as they are not part of what the menu is expected to say.
        items << QString(action->text()).remove('&');
    }
    // The empty text is the separator, which counts as an action: "Open Kestrune" is at 0, "Pause
    // recording" at 2 and "Quit Kestrune" at 4.
    EXPECT_EQ(items, (QStringList{"Open Kestrune", QString::fromUtf8("Search History…"),
                                  "Pause recording", "", "Quit Kestrune"}));

    QMainWindow& main = *scenes.mainWindow();
    // Closed first, so that the menu item has a hidden window to bring back.
    main.close();
    scenes.trayMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(main.isVisible());

    scenes.showTrayPanel();
    ASSERT_NE(scenes.trayPanel(), nullptr);
    EXPECT_TRUE(scenes.trayPanel()->isVisible());
    // The buttons are found by object name and used without a null check, so renaming one in the
    // panel breaks this test.
    scenes.trayPanel()->content().findChild<QAbstractButton*>("openKestrune")->click();
    EXPECT_FALSE(scenes.trayPanel()->isVisible());

    // Opening the main window has hidden the panel, so it is shown again for its other button.
    scenes.showTrayPanel();
    scenes.trayPanel()->content().findChild<QAbstractButton*>("quit")->click();
    EXPECT_TRUE(delegate->quitRequested());
}

TEST_F(ApplicationWindowsTest, PausingInTheSettingsPausesEverywhere) {
    trayAvailable = true;
    make();
    model().setLoaded(true);
    KestruneApp& scenes = windows->scenes();
    QWidget& settings = scenes.openSettings();
    auto* controls = settings.findChild<RecordingControls*>();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->button().text(), "Pause recording");
    // One click in the settings changes the model's mode, and every other place is then checked
    // against it.
    controls->button().click();
    EXPECT_EQ(model().recordingMode(), RecordingMode::paused);
    EXPECT_EQ(controls->button().text(), "Resume recording");

    // The panel's cell and the tray menu say the same.
    scenes.showTrayPanel();
    EXPECT_EQ(scenes.trayPanel()->content().findChild<RecordingControls*>()->button().text(),
              "Resume recording");
    // Index 2 is the pause item, as the order of the tray menu has it. Its text is compared as it
    // stands, so it must carry no mnemonic mark.
    EXPECT_EQ(scenes.trayMenu()->actions().at(2)->text(), "Resume recording");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

