/*
 * Pins down what the model says about the observations behind a timeline: which snapshot is the
 * latest, whether a saved snapshot's history is complete, where coverage gaps begin, and which
 * text explains an empty list. Each test builds a journal by hand, gives it to the model with
 * setJournal, then chooses a range, workspace or saved snapshot and reads the derived answers. The
 * tables place values just on either side of a limit, or let several conditions hold at once to
 * fix which one wins. Their rows share one model, so each row loads its own journal.
 */
#include "AppModelTesting.h"

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class ObservationState : public ModelTest {
protected:
    void SetUp() override { make(); }

    // A journal with `events` events, the oldest at `oldest`, one a second after it. They are
    // recent-file events, which no timeline shows, so that refreshes stay quick.
    static Journal journalWithEvents(std::size_t events, Date oldest) {
        Journal journal;
        // The first snapshot lies ten seconds before the oldest event and the second at the
        // present, so the events fall between the two as long as `oldest` is far enough back.
        journal.snapshots = {snapshot(oldest.addingSeconds(-10)), snapshot(testNow)};
        for (std::size_t i = 0; i < events; ++i) {
            journal.events.push_back(event("e" + std::to_string(i),
                                           oldest.addingSeconds(static_cast<double>(i)),
                                           EventCategory::files));
        }
        return journal;
    }
};

TEST_F(ObservationState, LatestAndSelectedBaseline) {
    // An empty journal has no latest snapshot, and the answer is a null pointer. Otherwise it is
    // the last in the list, here the one at Date(2).
    EXPECT_EQ(model->latest(), nullptr);
    Journal journal;
    journal.snapshots = {snapshot(Date(1)), snapshot(Date(2))};
    journal.baselines = {Baseline::make("Kept", journal.snapshots[0])};
    model->setJournal(journal);
    ASSERT_NE(model->latest(), nullptr);
    EXPECT_EQ(model->latest()->timestamp, Date(2));

    model->openSnapshot(journal.baselines[0].id);
    // Set after opening, because the mode belongs to the open snapshot; the state comparison needs
    // both.
    model->setSnapshotViewMode(SnapshotViewMode::states);
    ASSERT_NE(model->selectedBaseline(), nullptr);
    EXPECT_TRUE(model->isStateComparison());

    // The saved snapshot removed from the journal: nothing selected, no comparison.
    journal.baselines.clear();
    model->setJournal(journal);
    // The selected baseline is looked up in the current journal, so it disappears together with
    // its entry there.
    EXPECT_EQ(model->selectedBaseline(), nullptr);
    EXPECT_FALSE(model->isStateComparison());
}

TEST_F(ObservationState, IncompleteSnapshotHistory) {
    // Far enough back for the largest case: 10000 events one second apart end at 9999 seconds
    // after this, still 10001 seconds before testNow.
    const Date oldest = testNow.addingSeconds(-20000);
    struct Case {
        const char* name;
        std::size_t events;
        std::optional<Date> prunedThrough;
        Date saved;
        SnapshotViewMode mode;
        bool incomplete;
    };
    // History is incomplete in two cases, both with a strict comparison. In a journal of 10000
    // events, a snapshot saved one second before the oldest event is incomplete, and one saved at
    // that very moment is not; with 9999 events even the earlier one counts as complete. With a
    // pruning date the number of events does not matter: ten are enough, and again only a snapshot
    // saved before that date is affected. The last row has the same dates as an incomplete one,
    // but the states mode compares snapshots and does not depend on the events.
    const Case cases[] = {
        {"fewer than the limit", 9999, std::nullopt, oldest.addingSeconds(-1),
         SnapshotViewMode::timeline, false},
        {"full and older than the oldest event", 10000, std::nullopt, oldest.addingSeconds(-1),
         SnapshotViewMode::timeline, true},
        {"full and at the oldest event", 10000, std::nullopt, oldest, SnapshotViewMode::timeline,
         false},
        {"earlier than the pruning", 10, oldest, oldest.addingSeconds(-1),
         SnapshotViewMode::timeline, true},
        {"at the pruning", 10, oldest, oldest, SnapshotViewMode::timeline, false},
        {"compared with the latest state", 10, oldest, oldest.addingSeconds(-1),
         SnapshotViewMode::states, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal = journalWithEvents(c.events, oldest);
        journal.eventsPrunedThrough = c.prunedThrough;
        journal.baselines = {Baseline::make("Saved", snapshot(c.saved))};
        model->setJournal(journal);
        EXPECT_FALSE(model->hasIncompleteSnapshotHistory()) << "no snapshot open";
        model->openSnapshot(journal.baselines[0].id);
        model->setSnapshotViewMode(c.mode);
        EXPECT_EQ(model->hasIncompleteSnapshotHistory(), c.incomplete);
        // Closes the snapshot, since the next round begins by checking the answer with none open.
        model->navigate(WorkspaceDestination::timeline, true);
    }
}

TEST_F(ObservationState, CoverageStartsAtTheSavedSnapshotInEitherMode) {
    Journal journal;
    // A capture two days ago and one now: a gap longer than a day between them.
    journal.snapshots = {snapshot(testNow.addingSeconds(-172800)), snapshot(testNow)};
    journal.baselines = {Baseline::make("Old", snapshot(testNow.addingSeconds(-100000)))};
    model->setJournal(journal);
    // Fixes the present, so that the day's range starts exactly 86400 seconds before testNow.
    model->setObservationNow(testNow);
    model->setRange("day");
    ASSERT_EQ(model->observationCoverage().gaps.size(), 1u);
    // The gap began two days ago but is reported only from the start of the chosen range.
    EXPECT_EQ(model->observationCoverage().gaps[0].start, testNow.addingSeconds(-86400));

    model->openSnapshot(journal.baselines[0].id);
    model->setSnapshotViewMode(SnapshotViewMode::states);
    ASSERT_EQ(model->observationCoverage().gaps.size(), 1u);
    // The saved snapshot is 100000 seconds old, nearly 28 hours, so coverage now reaches back
    // beyond the day's range. The gap is cut at the snapshot instead, although the range has not
    // changed.
    EXPECT_EQ(model->observationCoverage().gaps[0].start, testNow.addingSeconds(-100000));
}

TEST_F(ObservationState, EmptyTimelineTextsInOrderOfTheirConditions) {
    // Also two days old and the only snapshot in its case, so the ongoing gap and the single
    // starting point would apply as well. The issue has to win over both.
    Snapshot withIssues = snapshot(testNow.addingSeconds(-172800));
    withIssues.coverage.issues = {"/srv couldn’t be read"};
    // Alone in its case too, which shows that the ongoing gap comes before the text for a single
    // snapshot.
    Snapshot old = snapshot(testNow.addingSeconds(-172800));
    Snapshot recent = snapshot(testNow.addingSeconds(-60));
    Snapshot earlier = snapshot(testNow.addingSeconds(-120));
    // Leaves a gap of almost three days before the next snapshot, inside the week. It has ended by
    // now, so the title stays the general one and only the explanation mentions changes that may
    // be missing.
    Snapshot threeDaysAgo = snapshot(testNow.addingSeconds(-3 * 86400));

    struct Case {
        const char* name;
        std::vector<Snapshot> snapshots;
        const char* range;
        const char* title;
        const char* explanation;
    };
    const Case cases[] = {
        {"no snapshot",
         {},
         "week",
         "Your Computer’s Story Starts Here",
         "The first observation gives Kestrune a starting point. Future changes will appear "
         "here."},
        {"issues before an ongoing gap",
         {withIssues},
         "week",
         "Some Locations Couldn’t Be Observed",
         "No matching changes were recorded. Open Observation Coverage to see which locations "
         "were unavailable."},
        {"ongoing gap",
         {old},
         "week",
         "Waiting for a New Observation",
         "Kestrune has not captured a recent observation. Use Check Now to capture your "
         "computer’s current state."},
        {"one snapshot",
         {recent},
         "week",
         "Starting Point Saved",
         "Future observations can be compared with this starting point. No observed change "
         "history is available yet."},
        {"no gaps",
         {earlier, recent},
         "week",
         "No Matching Changes Recorded",
         "No recorded events match the selected period and filters. Only readable locations "
         "and meaningful changes are compared."},
        {"an earlier gap",
         {threeDaysAgo, earlier, recent},
         "week",
         "No Matching Changes Recorded",
         "No matching changes were recorded in this range. Changes that happened and were "
         "reversed between observations may be missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal holds no events in any row, so the timeline is empty and only snapshots and
        // range choose the text.
        Journal journal;
        journal.snapshots = c.snapshots;
        // Imported installations do not count as a starting point.
        journal.importedInstallations = std::vector<InstallationRecord>{};
        model->setJournal(journal);
        model->setRange(c.range);
        EXPECT_EQ(model->emptyTimelineTitle(), c.title);
        EXPECT_EQ(model->emptyTimelineExplanation(), c.explanation);
    }
}

TEST_F(ObservationState, StorageViewsSayWhyTheyListNothing) {
    // Builds a snapshot with a single measured folder, so the size text can only be about Home.
    const auto measured = [](Date time, std::int64_t homeBytes, std::vector<std::string> issues) {
        Snapshot taken = snapshot(time);
        taken.folders = {FolderSize::make("/home/ada", "Home", homeBytes, {})};
        taken.coverage.issues = std::move(issues);
        return taken;
    };
    const Date earlier = testNow.addingSeconds(-120);
    const Date recent = testNow.addingSeconds(-60);
    struct Case {
        const char* name;
        WorkspaceDestination destination;
        std::vector<std::string> issues;
        // Signed bytes added to Home in the later snapshot. The text turns the sign into "grew" or
        // "shrank" and prints the amount in decimal units: 524'000'000 becomes 524 MB and
        // -2'500'000 becomes 2.5 MB.
        std::int64_t grownBy;
        const char* title;
        const char* explanation;
    };
    // The same condition reads differently by workspace. In the storage views only an issue about
    // storage takes over the text, so the background items issue leaves the size explanation in
    // place, while in the timeline that same issue wins. The size explanation appears only in the
    // storage views and only below 1 GB: growth of 1.5 GB falls back to the general text about
    // filters, and so does the timeline for a small change.
    const Case cases[] = {
        {"grew below the threshold",
         WorkspaceDestination::storage,
         {},
         524'000'000,
         "No Storage Changes Recorded",
         "Home grew by 524 MB since the previous observation, below the 1 GB change that "
         "records a storage event."},
        {"shrank, in Folder Sizes",
         WorkspaceDestination::folderSizes,
         {},
         -2'500'000,
         "No Storage Changes Recorded",
         "Home shrank by 2.5 MB since the previous observation, below the 1 GB change that "
         "records a storage event."},
        {"unchanged",
         WorkspaceDestination::storage,
         {},
         0,
         "No Storage Changes Recorded",
         "No measured folder changed size since the previous observation."},
        {"an issue of another kind",
         WorkspaceDestination::storage,
         {"Background items: cannot completely read /etc/systemd/system"},
         524'000'000,
         "No Storage Changes Recorded",
         "Home grew by 524 MB since the previous observation, below the 1 GB change that "
         "records a storage event."},
        {"a storage issue",
         WorkspaceDestination::folderSizes,
         {"Storage · Home: The walk’s time ran out."},
         524'000'000,
         "Some Locations Couldn’t Be Observed",
         "No matching changes were recorded. Open Observation Coverage to see which locations "
         "were unavailable."},
        {"any issue, in the timeline",
         WorkspaceDestination::timeline,
         {"Background items: cannot completely read /etc/systemd/system"},
         524'000'000,
         "Some Locations Couldn’t Be Observed",
         "No matching changes were recorded. Open Observation Coverage to see which locations "
         "were unavailable."},
        {"above the threshold, its event filtered out",
         WorkspaceDestination::storage,
         {},
         1'500'000'000,
         "No Matching Changes Recorded",
         "No recorded events match the selected period and filters. Only readable locations "
         "and meaningful changes are compared."},
        {"below the threshold, in the timeline",
         WorkspaceDestination::timeline,
         {},
         524'000'000,
         "No Matching Changes Recorded",
         "No recorded events match the selected period and filters. Only readable locations "
         "and meaningful changes are compared."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        // Only the later snapshot carries the issues and the growth. For 524'000'000 it measures
        // 10'524'000'000 bytes against the earlier 10'000'000'000.
        journal.snapshots = {measured(earlier, 10'000'000'000, {}),
                             measured(recent, 10'000'000'000 + c.grownBy, c.issues)};
        journal.importedInstallations = std::vector<InstallationRecord>{};
        model->setJournal(journal);
        model->setRange("week");
        // The workspace stays from one row to the next, so each row has to choose its own before
        // the texts are read.
        model->navigate(c.destination, true);
        EXPECT_EQ(model->emptyTimelineTitle(), c.title);
        EXPECT_EQ(model->emptyTimelineExplanation(), c.explanation);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
