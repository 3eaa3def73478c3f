/*
 * Checks how the model merges the journal, system activity and memory records into one history,
 * newest first, and how time window, search and workspace narrow what is shown and counted. Two
 * kinds of work end later than the call that starts them, and the tests decide when. A comparison
 * for the states view stays pending until comparisons.finish(), and the events of a new memory
 * archive are built on a pool whose threads a test can hold. Tests that need the archive in place
 * before going on use replaceSettled().
 */
#include "AppModelTesting.h"

#include "app/platform/BackgroundWork.h"
#include "core/history/JournalInstallations.h"
#include "support/HeldPool.h"
#include "support/SettledMemory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <functional>
#include <map>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using D = WorkspaceDestination;
using K = MemoryRecord::Kind;

class HistoryPresentation : public ModelTest {
protected:
    // The model exists before each test body runs, so tests use it directly and connect to its
    // signals without calling make().
    void SetUp() override { make(); }

    // Two captures an hour apart, the later one with an application installed, and a snapshot
    // saved of the earlier one.
    Journal comparableJournal() {
        Snapshot before = snapshot(testNow.addingSeconds(-7200));
        before.coverage = Coverage::make({"/Applications"});
        Snapshot after = snapshot(testNow.addingSeconds(-3600));
        // Both captures cover the same folder, so the editor missing from the first was really
        // absent and not merely out of that capture's reach.
        after.coverage = before.coverage;
        after.applications.push_back(Application{.bundleID = "org.example.editor",
                                                 .name = "Editor",
                                                 .version = "1.0",
                                                 .path = "/Applications/Editor.app"});
        Journal journal;
        journal.snapshots = {before, after};
        journal.baselines = {Baseline::make("Before", before)};
        // The event has the time of the later capture. It therefore lies after the saved snapshot
        // and inside the window of a day.
        journal.events = {event("journal", testNow.addingSeconds(-3600))};
        return journal;
    }

    // The order matters: the journal has to hold the saved snapshot before it can be opened by its
    // identifier, and the states view compares the snapshot that is open. The journal needs at
    // least one baseline, and the first is used. On return a comparison is pending unless the test
    // finishes it.
    void showStates(const Journal& journal) {
        model->setJournal(journal);
        model->openSnapshot(journal.baselines[0].id);
        model->setSnapshotViewMode(SnapshotViewMode::states);
    }
};

TEST_F(HistoryPresentation, EveryAssignmentRebuildsButSignalsOnlyRealChanges) {
    int journalSignals = 0;
    int activitySignals = 0;
    QObject::connect(model.get(), &AppModel::journalChanged, [&] { ++journalSignals; });
    QObject::connect(model.get(), &AppModel::systemActivityChanged, [&] { ++activitySignals; });

    // An empty journal equals the one the model already holds. The revision still steps to 2, but
    // no signal is sent.
    model->setJournal(Journal());
    EXPECT_EQ(model->historyRevision(), 2);
    EXPECT_EQ(journalSignals, 0);
    model->setSystemActivity({});
    EXPECT_EQ(model->historyRevision(), 3);
    EXPECT_EQ(activitySignals, 0);

    // The first value that differs from the one held: now the signal comes along with the
    // revision's step to 4.
    model->setSystemActivity({activity(SystemActivity::Kind::woke, testNow)});
    EXPECT_EQ(activitySignals, 1);
    EXPECT_EQ(model->historyRevision(), 4);
}

TEST_F(HistoryPresentation, MergesEverySourceNewestFirstAndFiltersTheLists) {
    Journal journal;
    journal.events = {event("journal-new", testNow.addingSeconds(-50)),
                      event("journal-old", testNow.addingSeconds(-500))};
    InstallationRecord installed{
        .name = "editor", .version = "1.0", .recordedAt = testNow.addingSeconds(-300)};
    importInstallations(journal, {installed});
    model->setJournal(journal);
    // The same moment as "journal-new", so the order of the two is decided by their identifiers
    // and not by time.
    SystemActivity sleep =
        activity(SystemActivity::Kind::sleepRequested, testNow.addingSeconds(-50));
    // The power-off request would be the newest entry of all, yet it is in neither expected list:
    // it adds nothing to the history or to its count.
    model->setSystemActivity({sleep, activity(SystemActivity::Kind::powerOffRequested, testNow)});
    replaceSettled(*services.memory, *model,
                   {memoryRecord("usage", K::appUsage, testNow.addingSeconds(-10)),
                    memoryRecord("file", K::fileOpened, testNow.addingSeconds(-20), "/f"),
                    memoryRecord("app", K::appLaunched, testNow.addingSeconds(-400))});

    // The identifier of an installation's event is derived from the journal, so it is looked up
    // and not written out.
    const std::string installation = installationEvents(journal)[0].id;
    // Equal times by identifier; foreground-time records never appear.
    const std::vector<std::string> history = {"memory-file", sleep.event().id, "journal-new",
                                              installation,  "memory-app",     "journal-old"};
    EXPECT_EQ(ids(model->historyEvents()), history);
    EXPECT_EQ(model->historyEventCount(), history.size());
    // The opened file belongs to the history but not to the timeline, which is otherwise the same
    // list in the same order.
    const std::vector<std::string> timeline = {sleep.event().id, "journal-new", installation,
                                               "memory-app", "journal-old"};
    EXPECT_EQ(ids(model->timelineEvents()), timeline);
    EXPECT_EQ(ids(model->presentation().events), timeline);

    // The count is kept per source: a change of one keeps the others' counts.
    model->setSystemActivity({});
    // Of the two activity records only the sleep request was counted, so six events become five.
    EXPECT_EQ(model->historyEventCount(), history.size() - 1);
    // Emptying the journal takes away its two events and the installation. The two memory events
    // remain, and the count has to agree with the list.
    model->setJournal({});
    EXPECT_EQ(model->historyEventCount(), model->historyEvents().size());
}

TEST_F(HistoryPresentation, APackageRunIsOneEventAndOnlyApplicationsCountAsSuch) {
    model->setRange("all");
    // Builds a package record. Without runAgo it belongs to no run, and the value given for
    // requested is then ignored.
    const auto package = [](const char* name, double secondsAgo, std::optional<double> runAgo,
                            bool requested, bool application) {
        InstallationRecord made{.name = name,
                                .version = "1:1.0-1",
                                .recordedAt = testNow.addingSeconds(-secondsAgo),
                                .packageSource = "package_source_apt",
                                .importedAt = testNow};
        if (runAgo) {
            made.aptRun = testNow.addingSeconds(-*runAgo);
            made.requested = requested;
        }
        made.application = application;
        return made;
    };
    Journal journal;
    // Records with the same run time form one event: gimp with libgimp at 310 seconds ago, and
    // libc6 with libssl3 at 210. The record times differ by a second within a run, so grouping
    // cannot rest on them. libfoo has no run and stands alone.
    importInstallations(journal, {package("gimp", 300, 310, true, true),
                                  package("libgimp", 301, 310, false, false),
                                  package("libc6", 200, 210, false, false),
                                  package("libssl3", 201, 210, false, false),
                                  package("libfoo", 100, std::nullopt, false, false)});
    model->setJournal(journal);
    std::vector<std::string> titles;
    for (const Event* event : model->presentation().events) {
        titles.push_back(event->displayTitle());
    }
    // Newest first. The run with a requested package is named after it, and the rest are its
    // dependencies. In the other run nobody asked for a package, so libc6 gives the name and
    // libssl3 is just another package.
    EXPECT_EQ(titles, (std::vector<std::string>{"libfoo Installation Recorded",
                                                "libc6 and 1 other package Installed",
                                                "gimp and 1 dependency Installed"}));
    // Runs are counted, not packages: gimp's run is the one application, while libfoo and the run
    // of libc6 are the two system entries.
    EXPECT_EQ(model->presentation().applicationCount, 1);
    EXPECT_EQ(model->presentation().systemCount, 2);
    // A dependency is found by its name.
    model->setSearch("libgimp");
    ASSERT_EQ(model->presentation().events.size(), 1u);
    EXPECT_EQ(model->presentation().events[0]->displayTitle(), "gimp and 1 dependency Installed");
}

TEST_F(HistoryPresentation, AnActivityChangeMergesTheJournalAndMemoryLastAssigned) {
    model->setRange("all");
    Journal first;
    first.events = {event("journal-first", testNow.addingSeconds(-30))};
    model->setJournal(first);
    replaceSettled(*services.memory, *model,
                   {memoryRecord("first", K::appLaunched, testNow.addingSeconds(-20))});
    // The activity comes last here and again further down, since its assignment is the one that
    // has to pick up the other two sources as they stand.
    model->setSystemActivity({activity(SystemActivity::Kind::woke, testNow.addingSeconds(-10))});

    // Receivers of the journal's signal read the history of the journal held before.
    std::vector<std::string> readInSignal;
    QObject::connect(model.get(), &AppModel::journalChanged,
                     [&] { readInSignal = ids(model->historyEvents()); });
    Journal second;
    second.events = {event("journal-second", testNow.addingSeconds(-25))};
    model->setJournal(second);
    // The memory event, the activity and the first journal's event, with the oldest last. The
    // signal is sent before the merged history is rebuilt, so a receiver must not expect the new
    // journal's events in it.
    EXPECT_EQ(readInSignal.size(), 3);
    EXPECT_EQ(readInSignal.back(), "journal-first");
    replaceSettled(*services.memory, *model,
                   {memoryRecord("second", K::appLaunched, testNow.addingSeconds(-5))});
    // The same activity as before, so the expected difference can come only from the journal and
    // the memory records assigned since.
    const SystemActivity woke = activity(SystemActivity::Kind::woke, testNow.addingSeconds(-10));
    model->setSystemActivity({woke});

    const std::vector<std::string> expected = {"memory-second", woke.event().id, "journal-second"};
    EXPECT_EQ(ids(model->historyEvents()), expected);
    EXPECT_EQ(ids(model->presentation().events), expected);
}

TEST_F(HistoryPresentation, ReassignedEqualActivitySignalsNoPresentationChange) {
    model->setRange("all");
    Journal journal;
    journal.events = {event("journal", testNow.addingSeconds(-60))};
    model->setJournal(journal);
    const std::vector<SystemActivity> records = {
        activity(SystemActivity::Kind::woke, testNow.addingSeconds(-30))};
    model->setSystemActivity(records);
    int presentationSignals = 0;
    // Connected after the first assignments, so that their signals are not counted.
    QObject::connect(model.get(), &AppModel::presentationChanged, [&] { ++presentationSignals; });

    // The history is rebuilt even for equal records, but the presentation comes out equal and no
    // signal follows.
    model->setSystemActivity(records);
    EXPECT_EQ(presentationSignals, 0);

    std::vector<SystemActivity> more = records;
    more.push_back(activity(SystemActivity::Kind::sleepRequested, testNow.addingSeconds(-5)));
    model->setSystemActivity(more);
    EXPECT_EQ(presentationSignals, 1);
    EXPECT_EQ(ids(model->presentation().events),
              (std::vector<std::string>{more[1].event().id, records[0].event().id, "journal"}));
}

TEST_F(HistoryPresentation, WindowCutoffExcludesItsOwnMomentButMemoryCountsIt) {
    model->setRange("day");
    // The window of a day is 86400 seconds long, so this is exactly where it starts.
    const Date start = testNow.addingSeconds(-86400);
    Journal journal;
    journal.events = {event("at-cutoff", start), event("inside", start.addingSeconds(1))};
    model->setJournal(journal);
    replaceSettled(*services.memory, *model, {memoryRecord("clip", K::clipboard, start)});

    // The event at the window's start is left out and the one a second later is shown. The
    // clipboard record at that same start is counted all the same.
    EXPECT_EQ(ids(model->presentation().events), std::vector<std::string>{"inside"});
    EXPECT_EQ(model->sidebarCounts().at(D::applications), 1);
    EXPECT_EQ(model->sidebarCounts().at(D::clipboard), 1);

    // Without a window the event at the cutoff counts too, which makes two.
    model->setRange("all");
    EXPECT_EQ(model->sidebarCounts().at(D::applications), 2);
}

TEST_F(HistoryPresentation, SidebarCountsTable) {
    model->setRange("all");
    Journal journal;
    journal.events = {event("app", testNow, EventCategory::applications),
                      event("disk", testNow, EventCategory::storage),
                      event("bg", testNow, EventCategory::background)};
    model->setJournal(journal);
    // All three activity events are in the timeline, while the table places them under narrower
    // destinations as well. One event may count in several places, so the entries do not add up to
    // the timeline's number.
    model->setSystemActivity({activity(SystemActivity::Kind::sleepRequested, testNow),
                              activity(SystemActivity::Kind::volumeChanged, testNow),
                              activity(SystemActivity::Kind::bluetoothChanged, testNow)});
    replaceSettled(*services.memory, *model,
                   {
                       memoryRecord("d1", K::downloaded, testNow, "/dl/a.zip"),
                       memoryRecord("d2", K::downloaded, testNow, "/dl/a.zip"),
                       memoryRecord("f1", K::fileOpened, testNow, "/doc"),
                       memoryRecord("f2", K::fileModified, testNow),
                       memoryRecord("c1", K::clipboard, testNow),
                       memoryRecord("c2", K::clipboard, testNow),
                       memoryRecord("u1", K::appUsage, testNow),
                       memoryRecord("l1", K::appLaunched, testNow),
                   });

    const std::map<D, std::int64_t> expected = {
        // The three journal events, three activity events and the launch.
        {D::timeline, 7},
        // The same download twice counts once; a record without a path counts by its id.
        {D::files, 3},
        {D::downloads, 1},
        // Clipboard items are not de-duplicated.
        {D::clipboard, 2},
        // The journal's application event and the launch.
        {D::applications, 2},
        {D::storage, 1},
        {D::background, 1},
        {D::macActivity, 1},
        {D::devices, 2},
        {D::network, 1},
    };
    // The whole map is compared, so a destination that is missing here or has an unexpected count
    // fails as well.
    EXPECT_EQ(model->sidebarCounts(), expected);
}

TEST_F(HistoryPresentation, MemoryCountsMatchTheSearchOverTheirTexts) {
    model->setRange("all");
    MemoryRecord download = memoryRecord("d", K::downloaded, testNow, "/dl/report.pdf", "Report");
    // The word searched for is in the address only, not in the title or the path, so the match
    // shows that the address is searched.
    download.sourceURL = "https://example.org/quarterly";
    MemoryRecord clip = memoryRecord("c", K::clipboard, testNow, std::nullopt, "Copied text");
    // Written in capitals to show that the search ignores case.
    clip.text = "QUARTERLY numbers";
    replaceSettled(*services.memory, *model,
                   {download, clip, memoryRecord("o", K::fileOpened, testNow, "/x")});

    model->setSearch("quarterly");
    EXPECT_EQ(model->sidebarCounts().at(D::downloads), 1);
    // The download counts as a file as well. The opened file "/x" has no matching text and drops
    // out.
    EXPECT_EQ(model->sidebarCounts().at(D::files), 1);
    EXPECT_EQ(model->sidebarCounts().at(D::clipboard), 1);
}

// A path opened, changed and downloaded is one file; a record without a path counts by its id;
// foreground time is no record of the history. The same with the search's folded texts ready.
TEST_F(HistoryPresentation, MemoryCountsCountEachPathOnceWhateverItsRecords) {
    model->setRange("all");
    // A path no other record has: if foreground time counted as a file, the number below would be
    // 5 and not 4.
    MemoryRecord usage = memoryRecord("u", K::appUsage, testNow, "/c/report");
    // Four files come out of this: "/a/report" from three records, "/b/report", "/d/report", and
    // the record without a path. The downloads have two different paths and so count as two.
    replaceSettled(*services.memory, *model,
                   {memoryRecord("o", K::fileOpened, testNow, "/a/report"),
                    memoryRecord("m", K::fileModified, testNow, "/a/report"),
                    memoryRecord("da", K::downloaded, testNow, "/a/report"),
                    memoryRecord("db", K::downloaded, testNow, "/b/report"),
                    memoryRecord("n", K::fileCreated, testNow, std::nullopt, "report"),
                    memoryRecord("old", K::fileOpened, testNow.addingSeconds(-1), "/d/report"),
                    usage, memoryRecord("c1", K::clipboard, testNow, std::nullopt, "report"),
                    memoryRecord("c2", K::clipboard, testNow, std::nullopt, "other")});
    // The folded texts are prepared in the background. Waiting for them makes sure that the search
    // below runs with them ready.
    ASSERT_TRUE(waitUntil([&] { return model->historySearchTexts() != nullptr; }));
    // Every file record contains "report", so the search changes no file count. Only the clipboard
    // item "other" drops out, leaving one of two.
    for (const std::string search : {"", "report"}) {
        model->setSearch(search);
        EXPECT_EQ(model->sidebarCounts().at(D::files), 4) << search;
        EXPECT_EQ(model->sidebarCounts().at(D::downloads), 2) << search;
        EXPECT_EQ(model->sidebarCounts().at(D::clipboard), search.empty() ? 2 : 1) << search;
    }
}

TEST_F(HistoryPresentation, MemoryCountsFollowTheTimeWindowWhileASnapshotIsShown) {
    Journal journal = comparableJournal();
    model->setJournal(journal);
    model->setRange("day");
    // The older clipboard item lies 200000 seconds back, more than two days, and so outside the
    // window of a day.
    replaceSettled(*services.memory, *model,
                   {memoryRecord("old", K::clipboard, testNow.addingSeconds(-200000)),
                    memoryRecord("new", K::clipboard, testNow)});
    // Opening the snapshot does not widen the window for memory records: the older item stays
    // uncounted.
    model->openSnapshot(journal.baselines[0].id);
    EXPECT_EQ(model->sidebarCounts().at(D::clipboard), 1);
    // The snapshot's timeline starts at its capture, whatever the window.
    EXPECT_EQ(ids(model->presentation().events), std::vector<std::string>{"journal"});
}

TEST_F(HistoryPresentation, StateComparisonIsComputedAwayAndCachedUntilTheJournalChanges) {
    const Journal journal = comparableJournal();
    model->setRange("all");
    model->setJournal(journal);
    // Kept for the time of the comparison, when the sidebar goes on showing these counts although
    // no events are presented.
    const auto countsBefore = model->sidebarCounts();
    showStates(journal);

    EXPECT_TRUE(model->isComparing());
    EXPECT_TRUE(model->presentation().events.empty());
    EXPECT_EQ(model->sidebarCounts(), countsBefore);
    // The export is awaited, yet leaves no report, because there is no result to write while a
    // comparison is pending.
    QCoro::waitFor(model->beginExport());
    EXPECT_FALSE(model->exportReport()) << "no export while comparing";

    // Hands over the pending result. From here on the presentation holds the one difference
    // between the captures, the installed editor.
    comparisons.finish();
    EXPECT_FALSE(model->isComparing());
    ASSERT_EQ(model->presentation().events.size(), 1u);
    EXPECT_EQ(model->presentation().events[0]->category, EventCategory::applications);
    EXPECT_EQ(model->sidebarCounts().at(D::applications), 1);
    QCoro::waitFor(model->beginExport());
    ASSERT_TRUE(model->exportReport());
    EXPECT_EQ(model->exportReport()->mode, "Compare States");

    // Other views and activity changes reuse the cached comparison.
    model->setSnapshotViewMode(SnapshotViewMode::timeline);
    model->setSnapshotViewMode(SnapshotViewMode::states);
    model->setSystemActivity({activity(SystemActivity::Kind::woke, testNow)});
    model->setSearch("Editor");
    EXPECT_FALSE(model->isComparing());
    // Still the one comparison from showStates(): changing the view, the activity and the search
    // has started none.
    EXPECT_EQ(comparisons.started(), 1);

    // A journal assignment, even of the same journal, computes it again.
    model->setJournal(journal);
    EXPECT_TRUE(model->isComparing());
    EXPECT_EQ(comparisons.started(), 2);
}

TEST_F(HistoryPresentation, ARefreshDuringAComparisonDropsItsResult) {
    const Journal journal = comparableJournal();
    showStates(journal);
    // Makes sure there is a comparison to outdate, otherwise the rest would test nothing.
    ASSERT_EQ(comparisons.pending(), 1u);

    // A new search refreshes while no result is cached, so a second comparison starts beside the
    // first. "Edit" also matches the editor, so its event is still there at the end.
    model->setSearch("Edit");
    ASSERT_EQ(comparisons.pending(), 2u);
    comparisons.finish(0);
    EXPECT_TRUE(model->isComparing()) << "the outdated result is dropped";
    EXPECT_TRUE(model->presentation().events.empty());

    // The finished one has left the list, so index 0 now means the second comparison, the one the
    // model waits for.
    comparisons.finish(0);
    EXPECT_FALSE(model->isComparing());
    EXPECT_EQ(model->presentation().events.size(), 1u);
}

TEST_F(HistoryPresentation, AComparisonOutlivingTheModelIsDropped) {
    showStates(comparableJournal());
    // Destroys the model while its comparison is still pending. The result is then delivered with
    // no model left to take it.
    model.reset();
    comparisons.finish(0);
    // Nothing is left to inspect: reaching this line without a crash is the check.
    SUCCEED();
}

TEST_F(HistoryPresentation, NavigationIsOneRefreshAtTheEndOfWhichTheFinalStateShows) {
    model->setRange("all");
    Journal journal;
    // The first event takes the default category, which counts as an application. The storage
    // workspace removes it before the counts are made, hence the zero below.
    journal.events = {event("app", testNow), event("disk", testNow, EventCategory::storage)};
    model->setJournal(journal);
    model->navigate(D::storage, false);
    EXPECT_EQ(ids(model->presentation().events), std::vector<std::string>{"disk"});
    EXPECT_EQ(model->presentation().storageCount, 1);
    EXPECT_EQ(model->presentation().applicationCount, 0) << "the workspace filter comes first";
}

// A change made while a new archive's events are built off the main thread, where the history is
// merged and presented with what the model held when the build began.
struct ChangeDuringBuild {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Gets the clock besides the model, because the time window can also move without any call to
    // the model.
    std::function<void(AppModel&, ManualClock&)> change;
};

class ArchiveChangeDuringBuild : public HistoryPresentation,
                                 public ::testing::WithParamInterface<ChangeDuringBuild> {};

// Takes what is shown after a build that was overtaken by a change, then forces a full rebuild
// from the same parts and expects the same events, presentation and counts.
TEST_P(ArchiveChangeDuringBuild, ShowsWhatAFullRefreshShows) {
    model->setRange("day");
    Journal journal;
    // Ten seconds inside the day's window, and a day before it.
    journal.events = {event("journal-old", testNow.addingSeconds(-86390)),
                      event("journal-new", testNow.addingSeconds(-100)),
                      event("journal-older", testNow.addingSeconds(-2 * 86400))};
    model->setJournal(journal);
    model->setSystemActivity({activity(SystemActivity::Kind::woke, testNow.addingSeconds(-50))});
    const std::vector<MemoryRecord> records = {
        memoryRecord("launch", K::appLaunched, testNow.addingSeconds(-60)),
        memoryRecord("file", K::fileOpened, testNow.addingSeconds(-30), "/a")};
    replaceSettled(*services.memory, *model, records);

    std::vector<MemoryRecord> grown = records;
    // One of the new records is an event of the timeline and the other only a clipboard item, so
    // both the list and the counts have something to gain.
    grown.push_back(memoryRecord("late", K::appLaunched, testNow.addingSeconds(-5)));
    grown.push_back(memoryRecord("clip", K::clipboard, testNow.addingSeconds(-4)));
    // The build waits behind the pool's threads, held, so that the change comes while it runs:
    // a build of four records may otherwise end before the change.
    Gate gate;
    holdThreads(BackgroundWork::utilityPool(), gate);
    services.memory->replace(grown);
    // Read now but asserted only after the release: a failing ASSERT returns from the test at
    // once, which here would leave the pool's threads held.
    const bool building = model->memoryEventsBuilding();
    GetParam().change(*model, clock);
    gate.release();
    ASSERT_TRUE(building);
    // The end of the build reaches the model through the event loop, so events are processed, for
    // at most 20 milliseconds at a time, until it has arrived.
    while (model->memoryEventsBuilding()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Copies, since the assignment below replaces what the model presents.
    const TimelinePresentation shown = model->presentation();
    const std::map<D, std::int64_t> counts = model->sidebarCounts();
    // Two empty presentations would agree with each other and prove nothing.
    ASSERT_FALSE(shown.events.empty());

    // Merged and presented again on the main thread, from the same parts.
    model->setSystemActivity(model->systemActivity());
    EXPECT_EQ(ids(shown.events), ids(model->presentation().events));
    EXPECT_EQ(shown, model->presentation());
    EXPECT_EQ(counts, model->sidebarCounts());
}

// The clock cases sit on either side of "journal-old", 86390 seconds before testNow. Moving on by
// 20 seconds puts the window's start at 86380 seconds before testNow, so the event falls out.
// Moving on by 5 puts it at 86395, and the event stays. "Range" lets in the event of two days ago,
// and "Nothing" is the plain case to compare with.
INSTANTIATE_TEST_SUITE_P(
    HistoryPresentation, ArchiveChangeDuringBuild,
    ::testing::Values(
        ChangeDuringBuild{"Nothing", [](AppModel&, ManualClock&) {}},
        ChangeDuringBuild{"Search", [](AppModel& m, ManualClock&) { m.setSearch("journal"); }},
        ChangeDuringBuild{"Destination",
                          [](AppModel& m, ManualClock&) { m.navigate(D::applications, false); }},
        ChangeDuringBuild{"Range", [](AppModel& m, ManualClock&) { m.setRange("all"); }},
        ChangeDuringBuild{"Journal",
                          [](AppModel& m, ManualClock&) {
                              Journal other;
                              // Replaces all three earlier journal events, so one of them showing
                              // up afterwards would mean that the build's old journal was used.
                              other.events = {event("other", testNow.addingSeconds(-70))};
                              m.setJournal(other);
                          }},
        ChangeDuringBuild{"Activity",
                          [](AppModel& m, ManualClock&) {
                              m.setSystemActivity({activity(SystemActivity::Kind::sleepRequested,
                                                            testNow.addingSeconds(-40))});
                          }},
        // The window's start passes the oldest journal event, or no event at all.
        ChangeDuringBuild{
            "ClockPastAnEvent",
            [](AppModel&, ManualClock& clock) { clock.setNow(testNow.addingSeconds(20)); }},
        ChangeDuringBuild{
            "ClockPastNoEvent",
            [](AppModel&, ManualClock& clock) { clock.setNow(testNow.addingSeconds(5)); }}),
    [](const ::testing::TestParamInfo<ChangeDuringBuild>& info) { return info.param.name; });

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
