/*
 * Follows what the model shows as the user moves between workspaces, system filters, saved
 * snapshots and single events. These settings depend on each other: a navigation can set the
 * workspace, the sidebar entry, the filters and the search together, and may clear the selection.
 * The fixture loads one small journal into the model, and the tests change one setting and then
 * read the others back. Where a table is used, its rows share one model, so each round first sets
 * again whatever the round before it changed.
 */
#include "AppModelTesting.h"

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using D = WorkspaceDestination;

class Navigation : public ModelTest {
protected:
    void SetUp() override {
        make();
        // Snapshots run from oldest to newest, while the events are listed newest first. Both
        // events are later than both snapshots.
        journal.snapshots = {snapshot(testNow.addingSeconds(-7200)),
                             snapshot(testNow.addingSeconds(-3600))};
        journal.baselines = {Baseline::make("First", journal.snapshots[0]),
                             Baseline::make("Second", journal.snapshots[1])};
        journal.events = {event("app", testNow.addingSeconds(-100)),
                          event("disk", testNow.addingSeconds(-200), EventCategory::storage)};
        model->setJournal(journal);
    }

    // The source of the ids and events the tests pass to the model and compare with its answers.
    Journal journal;
};

TEST_F(Navigation, AssigningTheCurrentNavigationKeepsTheSelection) {
    model->setSelected(journal.events[0]);
    // The model starts on the timeline, so this assigns the value it already has. Only a real
    // change, as to nullopt below, drops the selection.
    model->setNavigation(SidebarDestination::timeline());
    EXPECT_TRUE(model->selected());
    model->setNavigation(std::nullopt);
    EXPECT_FALSE(model->selected());
}

TEST_F(Navigation, NavigateSetsFiltersWorkspaceAndCategory) {
    struct Case {
        D destination;
        std::set<D> systemFilters;
        SidebarDestination navigation;
        std::set<EventCategory> categoryFilters;
    };
    // The rows cover the combinations of filter and category. Applications sets both, devices sets
    // only a filter and keeps the timeline entry in the sidebar, and snapshots sets neither. Files
    // and folder sizes set only a category, and folder sizes uses the storage one.
    const Case cases[] = {
        {D::applications,
         {D::applications},
         SidebarDestination::category(EventCategory::applications),
         {EventCategory::applications}},
        {D::devices, {D::devices}, SidebarDestination::timeline(), {}},
        {D::snapshots, {}, SidebarDestination::timeline(), {}},
        {D::files, {}, SidebarDestination::category(EventCategory::files), {EventCategory::files}},
        {D::folderSizes,
         {},
         SidebarDestination::category(EventCategory::storage),
         {EventCategory::storage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.destination));
        model->setSearch("x");
        // The second argument decides about the search: false keeps "x", true clears it. The
        // search is therefore typed anew at the start of each round.
        model->navigate(c.destination, false);
        EXPECT_EQ(model->systemFilters(), c.systemFilters);
        EXPECT_EQ(model->workspace(), c.destination);
        EXPECT_EQ(model->navigation(), c.navigation);
        EXPECT_EQ(model->categoryFilters(), c.categoryFilters);
        EXPECT_EQ(model->search(), "x");
        model->navigate(D::timeline, true);
        EXPECT_EQ(model->search(), "");
    }
}

TEST_F(Navigation, TogglingSystemFiltersCombinesThem) {
    model->setSearch("a");
    model->toggleSystemFilter(D::storage);
    model->toggleSystemFilter(D::network);
    // The workspace follows the number of filters: two give the timeline, one gives that filter's
    // own workspace, and none gives the timeline again.
    EXPECT_EQ(model->systemFilters(), (std::set{D::storage, D::network}));
    EXPECT_EQ(model->workspace(), D::timeline);
    model->toggleSystemFilter(D::storage);
    EXPECT_EQ(model->systemFilters(), std::set{D::network});
    EXPECT_EQ(model->workspace(), D::network);
    model->toggleSystemFilter(D::network);
    EXPECT_TRUE(model->systemFilters().empty());
    EXPECT_EQ(model->workspace(), D::timeline);
    EXPECT_EQ(model->search(), "a") << "the search stays";

    // Files is not a system filter, as the table in the test above shows with its empty set, so
    // toggling it acts as an ordinary navigation.
    model->toggleSystemFilter(D::files);
    EXPECT_EQ(model->workspace(), D::files);
    EXPECT_EQ(model->search(), "") << "a plain navigation clears it";
}

TEST_F(Navigation, CombinedFiltersShowTheUnionOfTheirEvents) {
    model->toggleSystemFilter(D::storage);
    EXPECT_EQ(ids(model->presentation().events), std::vector<std::string>{"disk"});
    model->toggleSystemFilter(D::applications);
    // The app event comes first because it is 100 seconds old and the disk event 200.
    EXPECT_EQ(ids(model->presentation().events), (std::vector<std::string>{"app", "disk"}));
}

TEST_F(Navigation, ANavigationPresentsOnceWhateverItChanges) {
    // Each of these changes several settings that would each present the history anew.
    model->setSearch("a");
    int presented = 0;
    // Connected after the search is set, so that the presentation caused by the search is not
    // counted.
    QObject::connect(model.get(), &AppModel::presentationChanged, [&] { ++presented; });
    // Changes the search, the filter and the workspace in one call, yet the signal may come only
    // once, and the presentation must already be the final one.
    model->navigate(D::storage, true);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(ids(model->presentation().events), std::vector<std::string>{"disk"});
    model->toggleSystemFilter(D::applications);
    EXPECT_EQ(presented, 2);
    EXPECT_EQ(ids(model->presentation().events), (std::vector<std::string>{"app", "disk"}));
}

TEST_F(Navigation, OpenSnapshotIgnoresAnUnknownIdAndRemembersModes) {
    const Uuid first = journal.baselines[0].id;
    const Uuid second = journal.baselines[1].id;

    // A random id matches no baseline, so workspace and active snapshot must stay as they were.
    model->openSnapshot(Uuid::random());
    EXPECT_EQ(model->workspace(), D::timeline);
    EXPECT_FALSE(model->activeBaselineID());

    model->openSnapshot(first);
    EXPECT_EQ(model->workspace(), D::snapshots);
    EXPECT_EQ(model->navigation(), SidebarDestination::baseline(first));
    EXPECT_EQ(model->activeBaselineID(), first);
    EXPECT_EQ(model->snapshotViewMode(), SnapshotViewMode::timeline);
    // The mode is stored per snapshot: the first is now on states, the second opens on the default
    // timeline mode, and returning to the first brings states back.
    model->setSnapshotViewMode(SnapshotViewMode::states);

    model->openSnapshot(second);
    EXPECT_EQ(model->snapshotViewMode(), SnapshotViewMode::timeline) << "never opened before";
    model->openSnapshot(first);
    EXPECT_EQ(model->snapshotViewMode(), SnapshotViewMode::states);
}

TEST_F(Navigation, SwitchingTheModeClearsTheSelectionAndTheSameModeIsStillRemembered) {
    const Uuid first = journal.baselines[0].id;
    model->openSnapshot(first);
    model->setSelected(journal.events[0]);
    model->setSnapshotViewMode(SnapshotViewMode::states);
    EXPECT_FALSE(model->selected());
    // Selected again because the switch above cleared it; without this the next check would pass
    // whatever the second switch did.
    model->setSelected(journal.events[0]);
    model->setSnapshotViewMode(SnapshotViewMode::timeline);
    EXPECT_FALSE(model->selected());

    // The mode it already has keeps the selection.
    model->setSelected(journal.events[0]);
    model->setSnapshotViewMode(SnapshotViewMode::timeline);
    EXPECT_TRUE(model->selected());
}

TEST_F(Navigation, FiltersDecideOverAnActiveSnapshotAndTheSnapshotOverTheWorkspace) {
    // This event is not in the journal. The model judges it by its kind alone, so it can be asked
    // about under each setting.
    const Event opened = memoryRecord("o", MemoryRecord::Kind::fileOpened, testNow, "/f").event();
    model->openSnapshot(journal.baselines[0].id);
    EXPECT_TRUE(model->includesWorkspaceEvent(opened)) << "a saved snapshot shows everything";

    // A filter toggled on navigates to the timeline, so set up filters and snapshot together.
    model->toggleSystemFilter(D::storage);
    model->setNavigation(SidebarDestination::baseline(journal.baselines[0].id));
    // Filter and snapshot must both be active here, or the next two checks would not show which of
    // them decides. The open snapshot would let the file event through; the storage filter keeps
    // it out and admits the disk event.
    ASSERT_TRUE(model->activeBaselineID());
    EXPECT_FALSE(model->includesWorkspaceEvent(opened));
    EXPECT_TRUE(model->includesWorkspaceEvent(journal.events[1]));

    // Leaves both the filter and the snapshot, so the workspace's own rule decides.
    model->navigate(D::timeline, true);
    EXPECT_FALSE(model->includesWorkspaceEvent(opened)) << "the timeline leaves files out";
}

TEST_F(Navigation, OpenEventChoosesTheDestinationWidensTheWindowAndSelects) {
    SystemActivity device = activity(SystemActivity::Kind::bluetoothChanged, testNow);
    SystemActivity power = activity(SystemActivity::Kind::bluetoothPowerChanged, testNow);
    SystemActivity sleep = activity(SystemActivity::Kind::sleepRequested, testNow);
    struct Case {
        Event opened;
        D destination;
    };
    // The two Bluetooth kinds part ways: a changed device belongs to devices, a change of
    // Bluetooth power to network. The last row, an ordinary journal event, has no workspace of its
    // own and lands on the timeline.
    const Case cases[] = {
        {memoryRecord("f", MemoryRecord::Kind::fileModified, testNow, "/f").event(), D::files},
        {memoryRecord("d", MemoryRecord::Kind::downloaded, testNow, "/d").event(), D::downloads},
        {memoryRecord("u", MemoryRecord::Kind::appUsage, testNow).event(), D::applications},
        {memoryRecord("c", MemoryRecord::Kind::clipboard, testNow).event(), D::clipboard},
        {device.event(), D::devices},
        {power.event(), D::network},
        {sleep.event(), D::macActivity},
        {journal.events[0], D::timeline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened.id);
        // Narrowed and searched anew each round, since opening an event resets both and a later
        // row would otherwise prove nothing.
        model->setRange("day");
        model->setSearch("something");
        // The request is an id that is replaced on each opening, so only the difference matters,
        // not its value.
        const Uuid scroll = model->historyScrollRequest();
        model->openEvent(c.opened);
        EXPECT_EQ(model->workspace(), c.destination);
        EXPECT_EQ(model->range(), "all");
        EXPECT_EQ(model->search(), "");
        EXPECT_EQ(model->selected(), c.opened);
        EXPECT_NE(model->historyScrollRequest(), scroll);
    }
    // Even an event inside the current window widens it.
    model->setRange("week");
    model->openEvent(journal.events[0]);
    EXPECT_EQ(model->range(), "all");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
