/*
 * Runs the program's windows on a delegate of fakes and checks how quitting, closing, import
 * previews and update views pass between them. Each test calls make(), which builds the delegate
 * and the windows and starts the scenes, then changes the model or uses a window and looks at the
 * sheets, the windows and the delegate's quit request. A tray that a test wants is switched on
 * before make().
 */
#include "app/model/DelegateTesting.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/scenes/ApplicationWindows.h"
#include "app/ui/scenes/KestruneApp.h"
#include "app/ui/settings/UpdateSettings.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "support/ScriptedAppearance.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestrune::testing {
namespace {

// The program's windows on a delegate of fakes, built as main() builds them.
class ApplicationWindowsTest : public ::testing::Test, protected DelegateFakes {
protected:
    // Leaves a started program with its main window made. The identifier is put into the build
    // before the delegate is made from it, and it decides whether updates are available: the beta
    // one, used by default, has them.
    ApplicationWindows&
    make(std::string identifier = std::string(AppDataLocation::betaIdentifier)) {
        AppDelegateParts made = parts();
        made.build.identifier = std::move(identifier);
        delegate = std::make_unique<AppDelegate>(std::move(made));
        windows = std::make_unique<ApplicationWindows>(
            *delegate, std::make_unique<ScriptedAppearance>(), [this] { return trayAvailable; });
        windows->scenes().start();
        return *windows;
    }

    // The windows were built on a reference to the delegate, so they have to go first.
    void TearDown() override {
        windows.reset();
        delegate.reset();
    }

    AppModel& model() const { return delegate->model(); }

    // The item of the first menu with this text.
    QAction* firstMenuItem(const QString& text) const {
        QMenu* first = windows->scenes().mainWindow()->menuBar()->actions().at(0)->menu();
        for (QAction* action : first->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    bool trayAvailable = false;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<ApplicationWindows> windows;
};

TEST_F(ApplicationWindowsTest, QuitGoesThroughTheDelegatesQuitRequest) {
    make();
    QAction* quit = firstMenuItem("Quit Kestrune");
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_TRUE(delegate->quitRequested());
    // The request is recorded during the trigger, while the quit itself may need the event loop to
    // run, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }));
}

TEST_F(ApplicationWindowsTest, AnOpenSheetRefusesQuitBeforeAnythingStopsButFolderSetupDoesNot) {
    make();
    QAction* quit = firstMenuItem("Quit Kestrune");
    model().setSaveSnapshotPresented(true);
    ASSERT_TRUE(windows->workspace()->saveSnapshotSheet().sheet().isVisible());
    quit->trigger();
    EXPECT_FALSE(delegate->quitRequested());

    // Without this the snapshot sheet would still be open and would refuse the second quit too,
    // and nothing would be learned about the folder setup.
    windows->workspace()->saveSnapshotSheet().sheet().reject();
    model().setFolderManagerPresented(true);
    ASSERT_TRUE(windows->workspace()->folderSetupSheet().sheet().isVisible());
    quit->trigger();
    EXPECT_TRUE(delegate->quitRequested());
}

TEST_F(ApplicationWindowsTest, WithoutATrayClosingTheMainWindowIsAQuitRequestThatSheetsCanRefuse) {
    make();
    QMainWindow& main = *windows->scenes().mainWindow();
    model().setSaveSnapshotPresented(true);
    // Both closes in this test return false, for different reasons: here the sheet refuses, and
    // below the close is turned into a quit request. Only quitRequested() tells the two apart.
    EXPECT_FALSE(main.close());
    EXPECT_FALSE(delegate->quitRequested());
    EXPECT_TRUE(main.isVisible());

    windows->workspace()->saveSnapshotSheet().sheet().reject();
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(delegate->quitRequested());
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }));
    // The window stays until the quit has ended the program.
    EXPECT_TRUE(main.isVisible());
}

TEST_F(ApplicationWindowsTest, WithATrayClosingTheMainWindowKeepsTheProgramRunning) {
    trayAvailable = true;
    make();
    QMainWindow& main = *windows->scenes().mainWindow();
    EXPECT_NE(windows->scenes().trayIcon(), nullptr);
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(delegate->quitRequested());
    // The closed window was only hidden, so the reference taken before is still good and the
    // request shows the same window again.
    emit ApplicationRequests::shared().openMainWindow();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(ApplicationWindowsTest, TheMainWindowShowsTheWorkspaceOnTheModel) {
    make();
    QMainWindow* main = windows->scenes().mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->centralWidget(), windows->workspace());
}

TEST_F(ApplicationWindowsTest, AnImportPreviewOpensInTheWindowThatAskedForIt) {
    make();
    model().setLoaded(true);
    QWidget& settings = windows->scenes().openSettings();
    WorkspaceView& workspace = *windows->workspace();
    // Looks the sheet up afresh on each call, as it may not have been made yet or may be gone. A
    // missing sheet and a hidden one both give null.
    const auto settingsSheet = [&] {
        Sheet* sheet = settings.findChild<Sheet*>();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    };

    // The choice of window comes before the presentation, because setImportPresented(true) opens
    // the sheet at once: the checks follow without a turn of the event loop.
    model().setImportInSettings(true);
    model().setImportPresented(true);
    ASSERT_NE(settingsSheet(), nullptr);
    EXPECT_FALSE(workspace.importSheet().isPresented());
    settingsSheet()->reject();
    EXPECT_FALSE(model().importPresented());
    // Rejecting the sheet clears the presentation but not the choice of window, so the second half
    // has to set that back itself.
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
        // Both views exist from the start in either build but stay hidden. Only launchFinished()
        // can show them, and for the fallback identifier they remain hidden after it.
        EXPECT_FALSE(command->isVisible());
        EXPECT_FALSE(section->isVisible());

        delegate->launchFinished();
        EXPECT_EQ(command->isVisible(), available);
        EXPECT_EQ(section->isVisible(), available);
        // The launch is waited out, so that the delegate is not destroyed while the model is still
        // starting.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model().isStarting(); }));
        // Called by hand because the next round's make() would otherwise replace the delegate
        // under the old windows. The framework calls it once more at the end, when resetting the
        // empty pointers does nothing.
        TearDown();
    }
}

} // namespace
} // namespace kestrune::testing
