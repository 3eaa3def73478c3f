/*
 * Checks the sheet that captures a fresh observation and saves it under a name. The model holds
 * the state (the draft, the error, whether the sheet is presented), and the view turns it into
 * texts, buttons and focus. Each test starts a capture that stays pending until the test finishes
 * or fails it, which lets it look at the sheet before and after. Saving runs asynchronously, so
 * its results are waited for, then checked in the model's journal and in the view.
 */
#include "app/model/CaptureTesting.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/menubar/SaveSnapshotView.h"
#include "support/SheetHost.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Joins a model with a controllable capture to a sheet. Tests that need the waiting or failed
// state call begin(); those that start from a ready draft call openWithDraft().
class SaveSnapshotSheetTest : public CaptureModelTest, public SheetHost {
protected:
    void SetUp() override { make(); }

    // Opens the sheet the way the command does: the flag, then the draft's capture.
    QCoro::Task<> begin() {
        // The task runs until it has to wait for the capture, so the view below is built with the
        // capture still under way. The caller must end the capture and then wait for the returned
        // task.
        QCoro::Task<> opening = model->beginSavedSnapshot();
        view = new SaveSnapshotView(*model, *sheet);
        sheet->open();
        return opening;
    }

    void openWithDraft(Snapshot draft) {
        QCoro::Task<> opening = begin();
        // The capture has to be finished before the wait, which would otherwise never end.
        capture.finish(std::move(draft));
        QCoro::waitFor(std::move(opening));
    }

    SaveSnapshotView* view = nullptr;
};

// The applications are default values, since the summary just counts them. The issues decide
// whether the sheet warns about incomplete coverage.
Snapshot draftWith(std::size_t applications, std::vector<std::string> issues) {
    Snapshot made = snapshot(testNow);
    made.applications.resize(applications);
    made.coverage.issues = std::move(issues);
    return made;
}

TEST_F(SaveSnapshotSheetTest, TheDraftArrivesWithItsSummaryAndTakesTheFocus) {
    QCoro::Task<> opening = begin();
    // While the capture runs there is nothing to name, save or repeat, so the name field and the
    // retry button are hidden and saving is disabled.
    EXPECT_TRUE(view->shownTexts().contains("Capturing a fresh observation…"));
    EXPECT_FALSE(view->retryButton()->isVisibleTo(view));
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->nameField()->isVisibleTo(view));

    capture.finish(draftWith(2, {}));
    QCoro::waitFor(std::move(opening));
    EXPECT_TRUE(view->shownTexts().contains("2 apps · 0 background items · 0 measured folders"));
    // The capture may add the folder access's own issues to the draft.
    EXPECT_EQ(view->shownTexts().contains(
                  "Some locations could not be fully observed. This snapshot preserves those "
                  "coverage limits."),
              !model->snapshotDraft()->coverage.issues.empty());
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("Capture Again"));
    // Asks the sheet for its focus widget, which Qt tracks even when the window isn't the active
    // one.
    EXPECT_EQ(sheet->focusWidget(), view->nameField());
    // Named for assistive tools whether or not it is empty.
    view->nameField()->setText(QStringLiteral("Before the upgrade"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->nameField())->text(QAccessible::Name),
              QStringLiteral("Snapshot name"));
    view->nameField()->clear();

    // Capture Again brings a new draft, and the focus back to the name.
    view->cancelButton()->setFocus();
    view->retryButton()->click();
    capture.finish(draftWith(0, {"A folder could not be read.", "Another one."}));
    // The click leaves no task to wait on, so the test polls the model for the draft, for up to 60
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->snapshotDraft().has_value(); }, 60000));
    EXPECT_EQ(sheet->focusWidget(), view->nameField());
    // Two issues still give the warning once: it speaks of the snapshot as a whole.
    EXPECT_EQ(view->shownTexts().count(
                  "Some locations could not be fully observed. This snapshot preserves those "
                  "coverage limits."),
              1);
}

TEST_F(SaveSnapshotSheetTest, ABlankNameCannotBeSavedByButtonOrReturn) {
    openWithDraft(draftWith(1, {}));
    // Spaces, a line break and a tab count as blank just like an empty name. Return is tried too,
    // because a disabled button alone wouldn't prove that the key is blocked.
    for (const QString& blank : {QString(), QStringLiteral("  \n\t ")}) {
        view->nameField()->setText(blank);
        EXPECT_FALSE(view->saveButton()->isEnabled());
        pressKey(Qt::Key_Return);
        ControllableCapture::deliver();
        EXPECT_TRUE(model->saveSnapshotPresented());
        EXPECT_TRUE(model->journal().baselines.empty());
    }
    view->nameField()->setText(QStringLiteral(" Before the upgrade "));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    pressKey(Qt::Key_Return);
    // A successful save is what closes the sheet, so waiting for that also makes the journal ready
    // to read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->saveSnapshotPresented(); }, 60000));
    ASSERT_EQ(model->journal().baselines.size(), 1u);
    // The spaces around the typed name are trimmed before it is stored.
    EXPECT_EQ(model->journal().baselines.front().name, "Before the upgrade");
}

TEST_F(SaveSnapshotSheetTest, AFailedSaveKeepsTheDraftTheNameAndTheJournal) {
    openWithDraft(draftWith(1, {}));
    view->nameField()->setText(QStringLiteral("Lab"));
    // Makes opening the data directory fail with a permission error, so the save breaks after the
    // draft and the name have been accepted.
    files.failPath("open", tree.path("data"), EACCES);
    view->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->snapshotError().has_value(); }, 60000));
    // The error and the end of saving are awaited separately, as the button's state and text below
    // are those of an idle sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isSaving(); }, 60000));
    EXPECT_TRUE(model->saveSnapshotPresented());
    // The draft must not enter the journal when it couldn't be written, or the model would show a
    // snapshot that isn't stored.
    EXPECT_TRUE(model->journal().snapshots.empty());
    EXPECT_EQ(view->nameField()->text(), QStringLiteral("Lab"));
    EXPECT_TRUE(view->nameField()->isVisibleTo(view));
    // The fixed sentence is followed by the reason for the failure, so just the sentence is
    // compared.
    EXPECT_TRUE(view->shownTexts().first().startsWith("The snapshot couldn’t be saved. ") ||
                view->shownTexts().join('\n').contains("The snapshot couldn’t be saved. "));
    // The draft survived, so the button still offers another capture rather than "Try Again", and
    // the same draft can be saved once more.
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("Capture Again"));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->saveButton()->text(), QStringLiteral("Save Snapshot"));
}

// With no draft there is nothing to summarise or name, so the sheet shows the error and the retry
// button, now worded "Try Again".
TEST_F(SaveSnapshotSheetTest, AFailedCaptureOffersTryAgainWithoutSummaryOrName) {
    QCoro::Task<> opening = begin();
    capture.fail("No folders.");
    QCoro::waitFor(std::move(opening));
    EXPECT_TRUE(view->shownTexts().contains("Couldn’t capture a fresh snapshot. No folders."));
    EXPECT_FALSE(view->nameField()->isVisibleTo(view));
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("Try Again"));
    EXPECT_TRUE(view->retryButton()->isVisibleTo(view));
    // Escape cancels: the model drops the sheet and the error.
    pressKey(Qt::Key_Escape);
    // Cancelling takes effect at once, so nothing is waited for here. The error goes as well and
    // can't greet the user at the next opening.
    EXPECT_FALSE(model->saveSnapshotPresented());
    EXPECT_FALSE(model->snapshotError());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
