/*
 * Checks the import of package history at two levels. The first tests call importSelection
 * directly and compare the rows, the candidates and the new records it derives from a preview. The
 * sheet tests put a canned preview behind services.preview, let the model read it, build an
 * ImportHistoryView on the model and read back its texts and buttons. Journal and recording mode
 * are then changed under the open view, which has to follow. Records are counted singly on the
 * import button, while the list shows one row per APT run.
 */
#include "app/model/CaptureTesting.h"
#include "app/ui/history/ImportHistoryView.h"
#include "app/ui/history/ImportSelection.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/Sheet.h"
#include "core/history/InstallationHistory.h"
#include "core/platform/Text.h"
#include "support/Gate.h"
#include "support/SheetHost.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Builds a record dated hoursAgo before testNow; fractions of an hour are allowed. It sets no APT
// run, so such a record gets a row of its own in the list.
InstallationRecord record(std::string name, std::string source, double hoursAgo,
                          std::string version = "1.0") {
    InstallationRecord made;
    made.name = std::move(name);
    made.version = std::move(version);
    made.recordedAt = testNow.addingSeconds(-3600 * hoursAgo);
    made.packageSource = std::move(source);
    made.importedAt = testNow;
    return made;
}

const std::string apt(InstallationRecord::packageSourceApt);
const std::string unattended(InstallationRecord::packageSourceUnattended);

const std::string automatic(InstallationRecord::packageSourceAptAutomatic);

// A record of the APT run that started `runHoursAgo`.
InstallationRecord ofRun(std::string name, std::string source, double runHoursAgo, bool requested,
                         std::string version = "1.0") {
    // The record is dated 0.01 hours, or 36 seconds, after its run began, as a package is logged
    // while the run is under way. For a run one hour ago that is 3564 seconds before testNow,
    // against 3600 for the run.
    InstallationRecord made =
        record(std::move(name), std::move(source), runHoursAgo - 0.01, std::move(version));
    made.aptRun = testNow.addingSeconds(-3600 * runHoursAgo);
    made.requested = requested;
    return made;
}

std::vector<std::string> names(const std::vector<InstallationRecord>& records) {
    std::vector<std::string> result;
    for (const InstallationRecord& each : records) {
        result.push_back(each.name);
    }
    return result;
}

TEST(ImportSelection, RecordsThatPackageEventsShowAreListedButNotHandedOn) {
    InstallationPreview preview;
    preview.records = {record("gimp", apt, 1), record("inkscape", apt, 3)};
    // The third argument, the imported identifiers, is empty, and the fourth names gimp as shown
    // by a package event. So gimp stays among the candidates but drops out of the new records,
    // just as an imported one would.
    const ImportSelection selection =
        importSelection(&preview, false, {}, {preview.records[0].id()});
    EXPECT_EQ(names(selection.candidates), (std::vector<std::string>{"gimp", "inkscape"}));
    EXPECT_EQ(names(selection.newRecords), std::vector<std::string>{"inkscape"});
}

TEST(ImportSelection, ListsRoutineRecordsOnlyWhenIncludedAndHandsOnOnlyNewOnes) {
    InstallationPreview preview;
    preview.records = {record("gimp", apt, 1), record("tzdata", unattended, 2),
                       record("inkscape", apt, 3)};
    // With gimp imported, it remains a candidate in both cases that have a preview but is missing
    // from the new records. The unattended tzdata counts as routine and appears in either list
    // only when routine records are included. A null preview yields two empty lists.
    const std::set<std::string> imported = {preview.records[0].id()};
    const struct {
        const InstallationPreview* preview;
        bool includeRoutine;
        std::vector<std::string> candidates;
        std::vector<std::string> fresh;
    } cases[] = {
        {nullptr, true, {}, {}},
        {&preview, false, {"gimp", "inkscape"}, {"inkscape"}},
        {&preview, true, {"gimp", "tzdata", "inkscape"}, {"tzdata", "inkscape"}},
    };
    for (const auto& c : cases) {
        const ImportSelection selection = importSelection(c.preview, c.includeRoutine, imported);
        EXPECT_EQ(names(selection.candidates), c.candidates);
        EXPECT_EQ(names(selection.newRecords), c.fresh);
    }
    EXPECT_EQ(importButtonTitle(0), "Import 0 Records");
    EXPECT_EQ(importButtonTitle(1), "Import 1 Record");
    EXPECT_EQ(importButtonTitle(3), "Import 3 Records");
}

// The sheet lists what the timeline will show: one row per APT run, titled as the timeline titles
// it, and a row stands for all of its records, its dependencies too.
TEST(ImportSelection, OneRowPerRunChoosingAllItsRecords) {
    InstallationPreview preview;
    // Four runs' worth of rows: a requested package with two automatic ones, a lone record without
    // a run, an unattended run, and a run in which nothing was marked as requested. The last one
    // shows the title without a requested package: it leads with libgpm2, first by name, and
    // speaks of "1 other package" instead of a dependency.
    preview.records = {
        ofRun("tree", apt, 1, true, "2.1.0-1"),     ofRun("libtree0", automatic, 1, false),
        ofRun("libtree-data", automatic, 1, false), record("gimp", apt, 2),
        ofRun("tzdata", unattended, 3, false),      ofRun("libc6", unattended, 3, false),
        ofRun("vim", apt, 4, false, "2:9.1-2"),     ofRun("libgpm2", automatic, 4, false),
    };
    // These are libtree0 and libc6, one member each of two runs. A partly imported run keeps its
    // row and its full list of candidates; just the imported member is missing from the new
    // records.
    const std::set<std::string> imported = {preview.records[1].id(), preview.records[5].id()};
    // Candidates follow the rows, not the preview: within a run the requested package leads and
    // the others go by name, so libtree-data precedes libtree0. Packages of source "automatic" are
    // not routine and stay when includeRoutine is false, unlike the unattended run.
    const struct {
        bool includeRoutine;
        std::vector<std::string> rows;
        std::vector<std::string> candidates;
        std::vector<std::string> fresh;
    } cases[] = {
        {false,
         {"tree and 2 dependencies Installed", "gimp Installation Recorded",
          "libgpm2 and 1 other package Installed"},
         {"tree", "libtree-data", "libtree0", "gimp", "libgpm2", "vim"},
         {"tree", "libtree-data", "gimp", "libgpm2", "vim"}},
        {true,
         {"tree and 2 dependencies Installed", "gimp Installation Recorded",
          "libc6 and 1 other package Installed", "libgpm2 and 1 other package Installed"},
         {"tree", "libtree-data", "libtree0", "gimp", "libc6", "tzdata", "libgpm2", "vim"},
         {"tree", "libtree-data", "gimp", "tzdata", "libgpm2", "vim"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.includeRoutine);
        const ImportSelection selection = importSelection(&preview, c.includeRoutine, imported);
        std::vector<std::string> rows;
        for (const Event& row : selection.rows) {
            rows.push_back(row.title);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(names(selection.candidates), c.candidates);
        EXPECT_EQ(names(selection.newRecords), c.fresh);
    }
}

class ImportSheetTest : public CaptureModelTest, public SheetHost {
protected:
    void SetUp() override { make(); }

    // Reads `preview` into the model and opens the sheet on it.
    ImportHistoryView& openOn(InstallationPreview read) {
        // The capture lives in the closure and not in the coroutine's frame, so services.preview
        // must stay as it is until the task ends. waitFor below sees to that before a test can
        // replace it.
        services.preview = [read]() -> QCoro::Task<InstallationPreview> {
            InstallationPreview copy = read;
            co_return copy;
        };
        QCoro::waitFor(model->previewImport());
        // The view is built after the preview has been read, so it starts with the finished
        // result. A test that needs a second view deletes this one first.
        view = new ImportHistoryView(*model, *sheet);
        sheet->open();
        return *view;
    }

    // Compares whole texts, not parts of them: shows("libtree0") is false even if a longer text
    // mentions that name. Checks on a fragment use filter() or join() instead.
    bool shows(const QString& text) const { return view->middleTexts().contains(text); }

    // Another path gives the journal these imported records while the sheet is open.
    void importedElsewhere(std::vector<InstallationRecord> records) {
        // The given records replace the journal's list and are not added to it, so a second call
        // must repeat the earlier ones. Setting a changed copy through setJournal is what lets the
        // open view hear of it.
        Journal journal = model->journal();
        journal.importedInstallations = std::move(records);
        model->setJournal(journal);
    }

    ImportHistoryView* view = nullptr;
};

TEST_F(ImportSheetTest, ALargeImportMakesItsRowsInBatchesAsTheListNearsItsEnd) {
    InstallationPreview preview;
    // The records lie one minute apart, from testNow back to 3 hours 19 minutes. None belongs to a
    // run, so 200 records make 200 rows.
    for (int i = 0; i < 200; ++i) {
        preview.records.push_back(record("package" + std::to_string(i), apt, i / 60.0));
    }
    ImportHistoryView& shown = openOn(preview);
    // Each row here carries the text "Version 1.0" once, so counting that text counts the rows
    // built so far.
    const auto rowsMade = [&] {
        return static_cast<std::size_t>(shown.middleTexts().filter("Version 1.0").size());
    };
    EXPECT_EQ(rowsMade(), ImportHistoryView::rowBatch);
    auto* list = shown.findChild<QScrollArea*>("importList");
    ASSERT_NE(list, nullptr);
    // New rows push the scroll bar's maximum further down, so it is read afresh each turn, and
    // processEvents lets the list build and lay out the next batch. The limit of ten turns makes a
    // list that stops growing fail the count below instead of looping forever.
    for (int turn = 0; turn < 10 && rowsMade() < 200; ++turn) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(rowsMade(), 200u);
    // The button counts the selection and not the rows built, so its number does not depend on how
    // far the list was scrolled.
    EXPECT_EQ(shown.importButton()->text(), "Import 200 Records");
    // The confirming command in the action look, Cancel plain beside it.
    EXPECT_NE(qobject_cast<ActionPushButton*>(shown.importButton()), nullptr);
    EXPECT_EQ(qobject_cast<ActionPushButton*>(shown.cancelButton()), nullptr);
}

TEST_F(ImportSheetTest, EmptyAndRoutineOnlyPreviewsSayWhyNothingIsListed) {
    openOn({});
    EXPECT_TRUE(shows("No installation records found in the last 7 days."));
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 0 Records"));
    EXPECT_FALSE(view->importButton()->isEnabled());
    delete view;

    InstallationPreview routine;
    routine.records = {record("tzdata", unattended, 2)};
    openOn(routine);
    EXPECT_TRUE(shows("Only routine package records were found. Include them above to preview "
                      "those records."));
    EXPECT_FALSE(view->routineToggle()->isChecked());
    // Including routine records turns the same preview from nothing to list into one row and one
    // record to import, without reading the history again.
    view->routineToggle()->setChecked(true);
    EXPECT_FALSE(shows("Only routine package records were found. Include them above to preview "
                       "those records."));
    EXPECT_TRUE(shows("tzdata"));
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 1 Record"));
    EXPECT_TRUE(view->importButton()->isEnabled());
}

TEST_F(ImportSheetTest, RowsShowVersionsAndImportedMarksAndTheSkippedCount) {
    InstallationPreview read;
    // An empty version gets a wording of its own, so a row does not show "Version" with nothing
    // after it.
    read.records = {record("gimp", apt, 1, ""), record("inkscape", apt, 2, "1.2.2")};
    read.skippedRecords = 3;
    openOn(read);
    EXPECT_TRUE(shows("Version not recorded"));
    EXPECT_TRUE(shows("Version 1.2.2"));
    EXPECT_TRUE(shows("3 malformed records in the package history were skipped."));
    EXPECT_FALSE(shows("✓ Already imported"));
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 2 Records"));

    // Another path imports one of them while the sheet is open.
    importedElsewhere({read.records[0]});
    EXPECT_TRUE(shows("✓ Already imported"));
    // Of two records one is now in the journal, which leaves one to import. The notice that
    // everything is in the timeline has to wait for the second.
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 1 Record"));
    EXPECT_FALSE(shows("These records are already in your timeline."));

    importedElsewhere({read.records[0], read.records[1]});
    EXPECT_TRUE(shows("These records are already in your timeline."));
    EXPECT_FALSE(view->importButton()->isEnabled());
}

// With package changes recorded, each apt operation is already a package event: the import offers
// again only what no event shows, and marks the rest.
TEST_F(ImportSheetTest, RecordsThatPackageEventsShowAreMarkedAndLeftOutOfTheImport) {
    Event upgraded;
    upgraded.id = "package-ripgrep";
    // The event spans the last two hours and ends at version 14.1.0-1. Of the records below, just
    // the ripgrep one from an hour ago fits by name, version and time. The one from 30 hours ago
    // has the same version but lies before the interval, and gimp lies inside it but is another
    // package. That leaves one mark and three records to import.
    upgraded.intervalStart = testNow.addingSeconds(-2 * 3600);
    upgraded.timestamp = testNow;
    upgraded.changes = {Change::metadataChanged(
        ObservedMetadata::make(ObservedMetadata::Kind::package, "/var/lib/dpkg/info/ripgrep.list",
                               "ripgrep", "13.0.0-4"),
        ObservedMetadata::make(ObservedMetadata::Kind::package, "/var/lib/dpkg/info/ripgrep.list",
                               "ripgrep", "14.1.0-1"))};
    Journal journal = model->journal();
    journal.events = {upgraded};
    model->setJournal(journal);

    InstallationPreview read;
    read.records = {record("ripgrep", apt, 1, "14.1.0-1"), record("gimp", apt, 1.5, "2.10"),
                    record("ripgrep", apt, 30, "14.1.0-1"), record("ripgrep", apt, 40, "13.0.0-4")};
    openOn(read);
    EXPECT_EQ(view->middleTexts().count(QStringLiteral("✓ Already recorded")), 1);
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 3 Records"));
    EXPECT_EQ(names(view->selection().newRecords),
              (std::vector<std::string>{"gimp", "ripgrep", "ripgrep"}));
    EXPECT_FALSE(shows("These records are already in your timeline."));

    // An import waits for whatever the model is doing (a save, a check) to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 60000));
    view->importButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->importPresented(); }, 60000));
    // The identifiers are read from the model after the import has ended, since the closing sheet
    // shows that the new records were handed on.
    const std::set<std::string> imported = model->importedIDs();
    EXPECT_FALSE(imported.contains(read.records[0].id())) << "shown once, by its package event";
    EXPECT_EQ(imported.size(), 3u);
}

TEST_F(ImportSheetTest, ARunIsOneRowAndImportingItBringsItsDependencies) {
    InstallationPreview read;
    read.records = {ofRun("tree", apt, 1, true, "2.1.0-1"), ofRun("libtree0", automatic, 1, false),
                    ofRun("libtree-data", automatic, 1, false), record("gimp", apt, 2, "2.10")};
    openOn(read);
    EXPECT_TRUE(shows("tree and 2 dependencies Installed"));
    EXPECT_TRUE(shows("Version 2.1.0-1"));
    EXPECT_TRUE(shows("gimp"));
    EXPECT_FALSE(shows("libtree0"));
    // Two rows, two version texts: the run shows the version of tree, its requested package, and
    // none for the dependencies.
    EXPECT_EQ(view->middleTexts().filter("Version ").size(), 2);
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 4 Records"));

    // Part of the run in the journal already: the row stays unmarked and Import brings the rest.
    importedElsewhere({read.records[1]});
    EXPECT_FALSE(shows("✓ Already imported"));
    // One of the four records is in the journal, so three remain. A row is marked only when
    // nothing of its run is left to import.
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 3 Records"));

    // An import waits for whatever the model is doing (a save, a check) to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }, 60000));
    view->importButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->importPresented(); }, 60000));
    ASSERT_TRUE(model->journal().importedInstallations);
    // The one record put in the journal earlier and the three imported now: the import adds to the
    // existing list and does not replace it.
    EXPECT_EQ(model->importedIDs().size(), 4u);

    // Opened again, the whole run is marked once.
    delete view;
    // The history is read again because the finished import closed the sheet; services.preview
    // still returns the same four records.
    QCoro::waitFor(model->previewImport());
    view = new ImportHistoryView(*model, *sheet);
    // Four imported records but two marks, one for the run and one for gimp.
    EXPECT_EQ(view->middleTexts().count(QStringLiteral("✓ Already imported")), 2);
    EXPECT_TRUE(shows("These records are already in your timeline."));
    EXPECT_FALSE(view->importButton()->isEnabled());
}

TEST_F(ImportSheetTest, DamagedLogsAndRecordsLeftOutAreSaid) {
    // Counts are written with the locale's grouping.
    struct EnglishNumbers {
        // The member initialiser of `saved` runs before this body although it is declared below,
        // so it still captures the locale in force before the switch. The destructor puts that
        // locale back even if the test ends early.
        EnglishNumbers() { Text::setLocale("en_US"); }
        ~EnglishNumbers() { Text::setLocale(saved); }
        std::string saved = Text::locale();
    } english;
    InstallationPreview read;
    read.records = {record("gimp", apt, 1)};
    read.damagedLogs = {"/var/log/dpkg.log.2.gz"};
    // The count is given as a plain number and expected as "250,000", which is why the locale is
    // pinned above.
    read.leftOutRecords = 250'000;
    openOn(read);
    EXPECT_TRUE(shows("The package log “/var/log/dpkg.log.2.gz” is damaged and was skipped; the "
                      "other logs were read."));
    EXPECT_TRUE(shows("The list holds at most 10,000 records: 250,000 others were left out, "
                      "routine ones and the oldest first."));
    EXPECT_EQ(view->importButton()->text(), QStringLiteral("Import 1 Record"));
    delete view;

    // The damaged logs and the left-out count keep their defaults, so neither notice may appear.
    // The texts are joined so that a fragment is found wherever it stands.
    openOn(InstallationPreview{.records = {record("gimp", apt, 1)}});
    EXPECT_FALSE(view->middleTexts().join(" ").contains("damaged"));
    EXPECT_FALSE(view->middleTexts().join(" ").contains("left out"));
}

TEST_F(ImportSheetTest, ImportHandsOnTheNewRecordsAndTheModelClosesTheSheet) {
    InstallationPreview read;
    read.records = {record("gimp", apt, 1), record("tzdata", unattended, 2)};
    openOn(read);
    ASSERT_TRUE(model->importPresented());
    // Return triggers the import button as the sheet's default. The routine toggle is untouched,
    // so tzdata is not handed on and the journal receives gimp alone.
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->importPresented(); }, 60000));
    ASSERT_TRUE(model->journal().importedInstallations);
    EXPECT_EQ(names(*model->journal().importedInstallations), std::vector<std::string>{"gimp"});
}

TEST_F(ImportSheetTest, WhilePausedImportAndTryAgainAreOffWithTheReason) {
    InstallationPreview read;
    read.records = {record("gimp", apt, 1)};
    openOn(read);
    const QString reason =
        QStringLiteral("Recording is paused. Resume recording to import package history.");
    EXPECT_FALSE(shows(reason));
    // The mode changes while the view is open: the button and the reason must follow the model
    // without the sheet being opened again.
    model->setRecordingMode(RecordingMode::paused);
    EXPECT_FALSE(view->importButton()->isEnabled());
    EXPECT_TRUE(shows(reason));
    model->setRecordingMode(RecordingMode::recording);
    EXPECT_TRUE(view->importButton()->isEnabled());
    delete view;

    // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
    // exception therefore travels inside the task and surfaces where the task is awaited, as a
    // failed read would, instead of leaving the call itself.
    services.preview = []() -> QCoro::Task<InstallationPreview> {
        throw std::runtime_error("The package history could not be read.");
        co_return InstallationPreview{};
    };
    QCoro::waitFor(model->previewImport());
    view = new ImportHistoryView(*model, *sheet);
    EXPECT_TRUE(shows("The package history could not be read."));
    // The failed read left no preview, so the view offers another try in its place. Pausing turns
    // that button off too, since reading is also part of importing.
    ASSERT_TRUE(view->tryAgainButton()->isVisibleTo(view));
    EXPECT_TRUE(view->tryAgainButton()->isEnabled());
    model->setRecordingMode(RecordingMode::paused);
    EXPECT_FALSE(view->tryAgainButton()->isEnabled());
}

TEST_F(ImportSheetTest, WhileTheImportIsSavedNothingClosesTheSheet) {
    InstallationPreview read;
    read.records = {record("gimp", apt, 1)};
    openOn(read);
    Gate gate;
    // The gate is closed and hooked to the next file open before the click, so the save cannot
    // slip past it.
    gate.hold();
    files.beforeNext("open", [&gate] { gate.pass(); });
    view->importButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isSaving(); }, 60000));
    // isSaving may turn true before the save reaches the file. Waiting for the arrival makes sure
    // that the save is held in the middle during the checks below.
    gate.waitForArrivals(1);
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    EXPECT_FALSE(view->importButton()->isEnabled());
    // Escape and a direct close() are two separate ways out of the sheet, and both must be refused
    // during the save.
    pressKey(Qt::Key_Escape);
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(model->importPresented());
    // The save has to be released before the wait below, which would otherwise run into its time
    // limit. Once it ends, the model closes the sheet by itself.
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isSaving(); }, 60000));
    EXPECT_FALSE(model->importPresented());
}

TEST_F(ImportSheetTest, EveryOpeningStartsWithRoutineRecordsLeftOut) {
    InstallationPreview read;
    read.records = {record("tzdata", unattended, 2)};
    openOn(read);
    view->routineToggle()->setChecked(true);
    // The preview in the model is kept and just the view is rebuilt, so an unchecked toggle shows
    // that the choice belongs to the view and is not remembered by the model.
    delete view;
    view = new ImportHistoryView(*model, *sheet);
    EXPECT_FALSE(view->routineToggle()->isChecked());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
