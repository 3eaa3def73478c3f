/*
 * Checks the commands of the File menu against a model: which items are offered, when each is
 * enabled and what triggering one sets off. The fixture loads the model with one event, and each
 * test builds its own AppCommands on it, with a search callback or an empty one. The enabled
 * states are asked for again from the same object after each change to the model, so an answer
 * fixed at construction would fail here.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/scenes/AppCommands.h"

#include <QSignalSpy>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using C = AppCommands::Command;

class AppCommandsTest : public ModelTest {
protected:
    void SetUp() override {
        make().setLoaded(true);
        Journal journal;
        journal.events = {event("shown", testNow.addingSeconds(-60))};
        model->setJournal(journal);
    }
};

TEST_F(AppCommandsTest, TheFileMenuListsItsCommandsWithTheirShortcuts) {
    using Items = std::vector<AppCommands::Item>;
    const Items withoutSearch = {{C::findInHistory, "Find in History", "Ctrl+F"},
                                 {C::saveSnapshot, "Save Snapshot", "Ctrl+Shift+S"},
                                 {C::exportHistory, "Export History…", "Ctrl+Shift+E"},
                                 {C::checkForChanges, "Check for Changes", "Ctrl+R"}};
    EXPECT_EQ(AppCommands(*model, {}).items(), withoutSearch);
    Items withSearch = withoutSearch;
    // An empty callback leaves the search item out. With one, it comes before the other four and
    // has no shortcut.
    withSearch.insert(withSearch.begin(), {C::searchHistory, "Search History…", ""});
    EXPECT_EQ(AppCommands(*model, [] {}).items(), withSearch);
}

TEST_F(AppCommandsTest, CaptureCommandsNeedAnIdleRecordingModel) {
    AppCommands commands(*model, [] {});
    EXPECT_TRUE(commands.enabled(C::saveSnapshot));
    EXPECT_TRUE(commands.enabled(C::checkForChanges));

    model->setIsReadingImport(true);
    EXPECT_FALSE(commands.enabled(C::saveSnapshot));
    EXPECT_FALSE(commands.enabled(C::checkForChanges));
    // Reading is ended before the pause, so that the refusals below can only come from the
    // recording mode.
    model->setIsReadingImport(false);

    model->setRecordingMode(RecordingMode::paused);
    EXPECT_FALSE(commands.enabled(C::saveSnapshot));
    EXPECT_FALSE(commands.enabled(C::checkForChanges));
    // The pause leaves the others alone.
    EXPECT_TRUE(commands.enabled(C::searchHistory));
    EXPECT_TRUE(commands.enabled(C::findInHistory));
    EXPECT_TRUE(commands.enabled(C::exportHistory));

    model->setLoaded(false);
    EXPECT_FALSE(commands.enabled(C::checkForChanges));
}

TEST_F(AppCommandsTest, ExportNeedsShownEventsNoComparisonAndNoPendingExport) {
    AppCommands commands(*model, {});
    EXPECT_TRUE(commands.enabled(C::exportHistory));
    // The spy must exist before the trigger, or a signal sent during it would be missed and the
    // wait would run its full minute.
    QSignalSpy prepared(model.get(), &AppModel::exportReportChanged);
    commands.trigger(C::exportHistory);
    // Prepared on a worker; ready at once when the worker was quicker than the trigger's return.
    ASSERT_TRUE(!prepared.isEmpty() || prepared.wait(60000));
    ASSERT_TRUE(model->exportReport());
    EXPECT_FALSE(commands.enabled(C::exportHistory));
    // A prepared report blocks the next export until it is cleared, whatever the journal holds.
    model->clearExportReport();
    EXPECT_TRUE(commands.enabled(C::exportHistory));

    model->setJournal(Journal{});
    EXPECT_FALSE(commands.enabled(C::exportHistory));
}

TEST_F(AppCommandsTest, FindOnlyAsksForTheSearchFieldAndSearchShowsThePanel) {
    int searches = 0;
    AppCommands commands(*model, [&] { ++searches; });
    QSignalSpy focus(&ApplicationRequests::shared(), &ApplicationRequests::focusSearch);
    QSignalSpy main(&ApplicationRequests::shared(), &ApplicationRequests::openMainWindow);
    // Find sends one request for the search field and leaves the main window and the callback
    // alone: the count of 1 after both triggers belongs to the search command.
    commands.trigger(C::findInHistory);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(main.count(), 0);
    commands.trigger(C::searchHistory);
    EXPECT_EQ(searches, 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
