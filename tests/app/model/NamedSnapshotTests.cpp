/*
 * Takes a named snapshot through its whole life: the sheet opens, a capture supplies a draft, and
 * saving turns that draft into both a history snapshot and a named baseline. The capture is a fake
 * that answers only when told to, so a test starts the coroutine, inspects or cancels it, lets the
 * capture finish or fail, and only then waits for the task. The remaining tests cover what stops a
 * save or an opening, and what the sheet keeps after a failure.
 */
#include "CaptureTesting.h"

#include <QTest>

#include <cerrno>
#include <functional>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class NamedSnapshotTest : public CaptureModelTest {
protected:
    // Opens the sheet and lets its draft capture return `made`.
    void openWithDraft(Snapshot made) {
        auto opening = model->beginSavedSnapshot();
        capture.finish(std::move(made));
        QCoro::waitFor(std::move(opening));
    }
};

TEST_F(NamedSnapshotTest, ASavedSnapshotEntersTheHistoryAndIsShown) {
    AppModel& m = make();
    // Puts one snapshot in the history ten minutes before the draft, so the save below makes two,
    // with the draft as the last.
    scanOnce(snapshot(testNow.addingSeconds(-600)));
    // With this flag set, the save records no events against the earlier snapshot, and it clears
    // the flag again.
    preferences.setBool(AppModel::needsRecordingBaselineKey, true);
    openWithDraft(snapshot(testNow));
    ASSERT_TRUE(m.saveSnapshotPresented());
    ASSERT_TRUE(m.snapshotDraft());

    EXPECT_TRUE(QCoro::waitFor(m.saveNamedSnapshot("  Before the update\n")));
    ASSERT_EQ(m.journal().snapshots.size(), 2u);
    ASSERT_EQ(m.journal().baselines.size(), 1u);
    const Baseline& saved = m.journal().baselines.front();
    EXPECT_EQ(saved.name, "Before the update");
    EXPECT_EQ(saved.snapshot, m.journal().snapshots.back());
    EXPECT_TRUE(m.journal().events.empty()) << "the baseline flag skips the comparison";
    EXPECT_FALSE(baselineNeeded());
    EXPECT_EQ(m.workspace(), WorkspaceDestination::snapshots);
    EXPECT_EQ(m.navigation(), SidebarDestination::baseline(saved.id));
    EXPECT_FALSE(m.selected());
    EXPECT_FALSE(m.snapshotDraft());
    EXPECT_FALSE(m.saveSnapshotPresented());
    EXPECT_FALSE(m.isSaving());
    // A separate store reads the file back, which shows that the baseline reached the disk and not
    // just the model.
    EXPECT_EQ(JournalStore(journalPath()).load().baselines.size(), 1u);
}

TEST_F(NamedSnapshotTest, NamesAreTrimmedAndCutToEightyCharacters) {
    // Trimming comes before cutting: the second case keeps all 80 letters, where cutting first
    // would spend two places on the spaces. The third holds 79 letters, then an e with a combining
    // accent, then z. The accented e is two code points but counts as the 80th character, so it
    // stays whole and only z goes. The first case shows that a no-break space is trimmed like
    // other white space.
    const std::string eighty(80, 'a');
    const struct {
        std::string given;
        std::string saved;
    } cases[] = {
        {" \n\tLab\u00a0", "Lab"},
        {"  " + eighty + "bbbbbbbbbbbbbbbbbbbb", eighty},
        {std::string(79, 'x') + "e\u0301z", std::string(79, 'x') + "e\u0301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        AppModel& m = make();
        openWithDraft(snapshot(testNow));
        EXPECT_TRUE(QCoro::waitFor(m.saveNamedSnapshot(c.given)));
        ASSERT_FALSE(m.journal().baselines.empty());
        EXPECT_EQ(m.journal().baselines.back().name, c.saved);
    }
}

TEST_F(NamedSnapshotTest, EachGuardRefusesTheSaveAndChangesNothing) {
    const struct {
        const char* name;
        std::function<void(AppModel&)> arrange;
        // A valid name by default, so that in the first four rows only the arranged state can
        // cause the refusal.
        std::string text = "Name";
    } refusals[] = {
        {"paused",
         [](AppModel& m) {
             m.setSaveSnapshotPresented(false);
             m.setRecordingMode(RecordingMode::paused);
             // Shown again after the pause; with the sheet closed, the row would only repeat the
             // "sheet closed" case.
             m.setSaveSnapshotPresented(true);
         }},
        {"not loaded", [](AppModel& m) { m.setLoaded(false); }},
        {"sheet closed", [](AppModel& m) { m.setSaveSnapshotPresented(false); }},
        {"no draft",
         [](AppModel& m) {
             m.cancelSavedSnapshot();
             // Cancelling drops the draft, and the sheet is presented again so that the missing
             // draft is the only obstacle left.
             m.setSaveSnapshotPresented(true);
         }},
        {"blank name", [](AppModel&) {}, " \n "},
        {"empty name", [](AppModel&) {}, ""},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        AppModel& m = make();
        openWithDraft(snapshot(testNow));
        // Runs once the draft is in place, a state from which the save would otherwise succeed.
        refusal.arrange(m);
        EXPECT_FALSE(QCoro::waitFor(m.saveNamedSnapshot(refusal.text)));
        EXPECT_TRUE(m.journal().snapshots.empty());
        EXPECT_FALSE(m.isSaving());
    }
}

TEST_F(NamedSnapshotTest, AFailedSaveKeepsTheSheetAndDraft) {
    AppModel& m = make();
    openWithDraft(snapshot(testNow));
    files.failPath("open", tree.path("data"), EACCES);
    EXPECT_FALSE(QCoro::waitFor(m.saveNamedSnapshot("Lab")));
    ASSERT_TRUE(m.snapshotError());
    // A match at position 0 means the message starts with this text; what follows it is left open.
    EXPECT_EQ(m.snapshotError()->rfind("The snapshot couldn’t be saved. ", 0), 0u);
    EXPECT_TRUE(m.snapshotDraft());
    EXPECT_TRUE(m.saveSnapshotPresented());
    EXPECT_TRUE(m.journal().snapshots.empty());

    // No new capture is made before the retry, so it can succeed only from the draft kept after
    // the failure.
    files.clearFaults();
    EXPECT_TRUE(QCoro::waitFor(m.saveNamedSnapshot("Lab")));
    EXPECT_FALSE(m.snapshotError());
}

TEST_F(NamedSnapshotTest, ACaptureFailureShowsInTheSheetAndARetryClearsIt) {
    AppModel& m = make();
    auto opening = m.beginSavedSnapshot();
    capture.fail("No folders.");
    QCoro::waitFor(std::move(opening));
    EXPECT_EQ(m.snapshotError(), "Couldn’t capture a fresh snapshot. No folders.");
    EXPECT_FALSE(m.isPreparingSnapshot());

    // The old error must go as soon as the retry starts, so both checks come before the capture
    // answers.
    auto again = m.prepareSnapshotDraft();
    EXPECT_FALSE(m.snapshotError());
    EXPECT_TRUE(m.isPreparingSnapshot());
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(again));
    EXPECT_TRUE(m.snapshotDraft());
}

TEST_F(NamedSnapshotTest, CancellingDuringTheCaptureDropsItsResult) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        AppModel& m = make();
        auto opening = m.beginSavedSnapshot();
        // Cancelled while the capture is still running. Its late answer, whether a snapshot or an
        // error, must leave no trace in the sheet.
        m.cancelSavedSnapshot();
        if (fails) {
            capture.fail("Stopped.");
        } else {
            capture.finish(snapshot(testNow));
        }
        QCoro::waitFor(std::move(opening));
        EXPECT_FALSE(m.snapshotDraft());
        EXPECT_FALSE(m.snapshotError());
        EXPECT_FALSE(m.isPreparingSnapshot());
    }
}

TEST_F(NamedSnapshotTest, TheSheetOpensOnlyWhenRecordingAndIdle) {
    AppModel& m = make();
    m.setIsReadingImport(true);
    QCoro::waitFor(m.beginSavedSnapshot());
    EXPECT_FALSE(m.saveSnapshotPresented());
    // Lifted before pausing, so that each condition has to block the opening by itself. Both waits
    // return without any capture being finished, as none was started.
    m.setIsReadingImport(false);
    m.setRecordingMode(RecordingMode::paused);
    QCoro::waitFor(m.beginSavedSnapshot());
    EXPECT_FALSE(m.saveSnapshotPresented());
    EXPECT_EQ(capture.started, 0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
