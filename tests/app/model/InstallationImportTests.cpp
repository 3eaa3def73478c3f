/*
 * Covers the two ways package installations get into the journal: the initial import, made once on
 * a new journal, and the manual one with its preview sheet. The initial import reads through
 * recentHistory, a fake that answers from the fixture's fields, while the preview reads through
 * services.preview. An import takes effect once the journal has been saved, so tests compare the
 * stored file with the journal held, and make opening the file fail to see that nothing is kept.
 * The fake's fields have to be set before the import is called.
 */
#include "CaptureTesting.h"

#include "core/history/HistoryTimeWindow.h"
#include "core/journal/Baseline.h"

#include <QTest>

#include <cerrno>
#include <functional>
#include <stdexcept>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Shown alone when saving fails. When reading fails, a space and the reader's reason follow it.
constexpr const char* importFailed =
    "Recent history couldn’t be imported. New changes will still be recorded. You can retry "
    "using Import recent history…";

// Equal arguments give equal records, which the test of importing nothing new relies on. The
// default age of an hour lies well within the last week.
InstallationRecord record(std::string name, double secondsAgo = 3600) {
    InstallationRecord made;
    made.name = std::move(name);
    made.version = "1.0";
    made.recordedAt = testNow.addingSeconds(-secondsAgo);
    made.packageSource = std::string(InstallationRecord::packageSourceApt);
    made.importedAt = testNow;
    return made;
}

class ImportTest : public CaptureModelTest {
protected:
    // Sets the reader in the constructor, so it is in place before a test calls make(). The lambda
    // looks at the fixture's fields when it is called, so a test can change them between two
    // imports.
    ImportTest() {
        recentHistory = [this]() -> QCoro::Task<InstallationPreview> {
            // Counted before a failure is thrown, so a failed read counts as well.
            ++reads;
            if (readFailure) {
                throw std::runtime_error(*readFailure);
            }
            // A copy of its own: GCC 12 moves from a member named in co_return.
            InstallationPreview read = reading;
            read.records = records;
            co_return read;
        };
    }

    // The counter belongs to the fixture and runs on from one model to the next, so a test that
    // makes several has to zero it.
    AppModel& makeCounting() {
        AppModel& m = make();
        QObject::connect(&m, &AppModel::isSavingChanged, [this] { ++savingChanges; });
        return m;
    }

    // Loads through a store of its own, so the result is what the file holds and not what the
    // model remembers.
    Journal storedJournal() {
        return JournalStore(journalPath(), std::nullopt, std::nullopt).load();
    }

    std::vector<InstallationRecord> records;
    // What the reading says besides its records.
    InstallationPreview reading;
    // Without a value the reading succeeds, otherwise it throws this text.
    std::optional<std::string> readFailure;
    int reads = 0;
    // Goes up when saving starts and again when it ends, so one save that shows itself counts two.
    int savingChanges = 0;
};

TEST_F(ImportTest, TheInitialImportRunsOnlyOnABrandNewJournalWhileRecordingAndIdle) {
    // Each entry puts a single obstacle in the way of a model that would otherwise import, so a
    // refusal can be traced to that one condition.
    const std::vector<std::pair<std::string, std::function<void(AppModel&)>>> refusals = {
        {"not loaded", [](AppModel& m) { m.setLoaded(false); }},
        {"paused", [](AppModel& m) { m.setRecordingMode(RecordingMode::paused); }},
        {"busy", [](AppModel& m) { m.setFolderManagerPresented(true); }},
        {"completed before",
         [](AppModel& m) {
             Journal journal;
             journal.initialHistoryImportCompletedAt = testNow;
             m.setJournal(journal);
         }},
        {"a snapshot",
         [](AppModel& m) {
             Journal journal;
             journal.append(snapshot(testNow), false);
             m.setJournal(journal);
         }},
        {"an event",
         [](AppModel& m) {
             Journal journal;
             journal.events.push_back(event("e", testNow));
             m.setJournal(journal);
         }},
        {"a saved snapshot",
         [](AppModel& m) {
             Journal journal;
             journal.baselines.push_back(Baseline::make("Before", snapshot(testNow)));
             m.setJournal(journal);
         }},
        {"an imported record",
         [](AppModel& m) {
             Journal journal;
             journal.importedInstallations = std::vector{record("Old")};
             m.setJournal(journal);
         }},
    };
    for (const auto& [name, setUp] : refusals) {
        SCOPED_TRACE(name);
        reads = 0;
        AppModel& m = make();
        setUp(m);
        QCoro::waitFor(m.importInitialHistoryIfNeeded());
        // The refusal comes before the reading, not after it, and leaves no message.
        EXPECT_EQ(reads, 0);
        EXPECT_FALSE(m.initialHistoryMessage());
        model.reset();
    }
}

TEST_F(ImportTest, TheInitialImportDropsRoutineRecordsAndCountsWhatItAdded) {
    struct Case {
        std::vector<std::string> names;
        std::string message;
    };
    const std::string added = " from the package history. This partial history covers the last 7 "
                              "days; future captures will reveal new changes.";
    // The routine records are dropped before counting: one of two names is left in the first case,
    // two of three in the second, none in the third. The wording follows the number, with a
    // singular, a plural and a sentence of its own for none.
    const std::vector<Case> cases = {
        {{"XProtectPayloads", "Editor"}, "Added 1 recent installation record" + added},
        {{"Editor", "Browser", "MRTConfigData"}, "Added 2 recent installation records" + added},
        {{"XProtectPayloads", "Gatekeeper Configuration Data"},
         "No recent installation records were available. Kestrune will record changes from now "
         "on."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        records.clear();
        double age = 100;
        for (const std::string& name : c.names) {
            // The age grows before it is used, so the records are 200, 300 and 400 seconds old and
            // no two share a time.
            records.push_back(record(name, age += 100));
        }
        AppModel& m = makeCounting();
        savingChanges = 0;
        QCoro::waitFor(m.importInitialHistoryIfNeeded());

        EXPECT_EQ(m.initialHistoryMessage(), c.message);
        // Also set when nothing was added, so an import that finds only routine records is not
        // repeated.
        EXPECT_EQ(m.journal().initialHistoryImportCompletedAt, testNow);
        EXPECT_EQ(storedJournal(), m.journal());
        EXPECT_FALSE(m.isReadingImport());
        EXPECT_FALSE(m.isImportingInitialHistory());
        // The journal was written, as the comparison with the file shows, but the initial import
        // does not announce its save.
        EXPECT_EQ(savingChanges, 0);
        model.reset();
    }
}

TEST_F(ImportTest, TheInitialImportKeepsTheDependenciesOfAnAptRunFoldedUnderIt) {
    const Date run = testNow.addingSeconds(-4000);
    const auto ofRun = [&](std::string name, bool requested, std::string_view source) {
        InstallationRecord made = record(std::move(name));
        made.packageSource = std::string(source);
        made.aptRun = run;
        made.requested = requested;
        return made;
    };
    // Installed automatically like the two libraries, but without a run to belong to. That makes
    // it a routine record, and it is dropped.
    InstallationRecord outside = record("libother", 7000);
    outside.packageSource = std::string(InstallationRecord::packageSourceAptAutomatic);
    records = {ofRun("tree", true, InstallationRecord::packageSourceApt),
               ofRun("liba", false, InstallationRecord::packageSourceAptAutomatic),
               ofRun("libb", false, InstallationRecord::packageSourceAptAutomatic), outside};
    AppModel& m = make();
    QCoro::waitFor(m.importInitialHistoryIfNeeded());

    ASSERT_TRUE(m.journal().importedInstallations);
    // Three of the four records are kept: the requested package and its two dependencies.
    EXPECT_EQ(m.journal().importedInstallations->size(), 3u) << "the routine record of no run";
    std::vector<std::string> titles;
    for (const Event& event : m.historyEvents()) {
        titles.push_back(event.displayTitle());
    }
    // The three records show as a single event, named after the package that was requested.
    EXPECT_EQ(titles, std::vector<std::string>{"tree and 2 dependencies Installed"});
}

TEST_F(ImportTest, TheInitialImportNamesTheDamagedLogsItSkippedAndCountsWhatWasLeftOut) {
    records = {record("Editor")};
    reading.damagedLogs = {"/var/log/dpkg.log.2.gz"};
    reading.leftOutRecords = 2;
    AppModel& m = make();
    QCoro::waitFor(m.importInitialHistoryIfNeeded());

    // A damaged log does not stop the import: the record read from the others is added, and the
    // damage is only told in the notice.
    EXPECT_EQ(m.importedIDs(), std::set{records[0].id()});
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(*m.notice(), "The package log “/var/log/dpkg.log.2.gz” is damaged and was skipped; "
                           "the other logs were read.");
    ASSERT_TRUE(m.initialHistoryMessage());
    // Only the end is compared, because the usual sentence about the added records comes first.
    EXPECT_TRUE(m.initialHistoryMessage()->ends_with(
        " An import takes at most 10000 records: 2 others were left out, routine ones and the "
        "oldest first."))
        << *m.initialHistoryMessage();
}

TEST_F(ImportTest, TheInitialImportHoldsTheModelBusyWhileItReads) {
    records = {record("Editor")};
    AppModel& m = make();
    // The task runs up to its first real wait as soon as it is called, so the flags can be checked
    // before it is awaited.
    QCoro::Task<> importing = m.importInitialHistoryIfNeeded();
    // The fake reader answers at once; only the save is waited for.
    EXPECT_TRUE(m.isReadingImport());
    EXPECT_TRUE(m.isImportingInitialHistory());
    EXPECT_TRUE(m.busy());
    QCoro::waitFor(std::move(importing));
    EXPECT_FALSE(m.busy());
    EXPECT_EQ(m.importedIDs(), std::set{records[0].id()});
}

TEST_F(ImportTest, AFailedReadOrSaveLeavesTheJournalAndTheCompletionUnset) {
    for (const bool failRead : {true, false}) {
        SCOPED_TRACE(failRead ? "read" : "save");
        records = {record("Editor")};
        readFailure = failRead ? std::optional<std::string>("timed out") : std::nullopt;
        if (!failRead) {
            // Here the reading succeeds and only opening the journal fails, which tells the two
            // failures apart.
            files.failPath("open", "journal", EACCES);
        }
        AppModel& m = make();
        QCoro::waitFor(m.importInitialHistoryIfNeeded());

        // A failed read says why.
        EXPECT_EQ(m.initialHistoryMessage(),
                  failRead ? std::string(importFailed) + " timed out" : importFailed);
        // Nothing of the import stays in memory, not even the time of completion. That is what
        // allows the second attempt below.
        EXPECT_EQ(m.journal(), Journal());
        // The failure is told in the history message alone and raises no general error.
        EXPECT_FALSE(m.error());
        EXPECT_FALSE(m.isReadingImport());
        EXPECT_FALSE(m.isImportingInitialHistory());
        files.clearFaults();

        // Tried again while the journal stays empty.
        readFailure.reset();
        QCoro::waitFor(m.importInitialHistoryIfNeeded());
        EXPECT_TRUE(m.journal().initialHistoryImportCompletedAt);
        model.reset();
    }
}

TEST_F(ImportTest, APreviewOpensTheSheetAndReadsThroughTheInstallationReader) {
    InstallationPreview read;
    read.records = {record("Editor")};
    read.skippedRecords = 2;
    services.preview = [read]() -> QCoro::Task<InstallationPreview> {
        // Returns a copy made in the coroutine and not the captured value, for the reason given in
        // the fixture's reader.
        InstallationPreview copy = read;
        co_return copy;
    };
    AppModel& m = make();
    QCoro::waitFor(m.previewImport());

    EXPECT_TRUE(m.importPresented());
    ASSERT_TRUE(m.importPreview());
    EXPECT_EQ(m.importPreview()->records, read.records);
    EXPECT_EQ(m.importPreview()->skippedRecords, 2);
    EXPECT_FALSE(m.importError());
    EXPECT_FALSE(m.isReadingImport());
    // The fixture's reader for the initial import is left alone by a preview.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(services.previewReads, 1);
}

TEST_F(ImportTest, AFailedPreviewShowsTheReadersMessageAndKeepsTheSheetOpen) {
    services.preview = []() -> QCoro::Task<InstallationPreview> {
        throw InstallationHistory::ImportError(InstallationHistory::ImportError::Code::tooLarge);
        // Not reached, but the co_return is what makes the lambda a coroutine. Without it, the
        // exception would leave the call itself and not the awaited task.
        co_return InstallationPreview{};
    };
    AppModel& m = make();
    QCoro::waitFor(m.previewImport());

    EXPECT_TRUE(m.importPresented());
    EXPECT_FALSE(m.importPreview());
    EXPECT_EQ(m.importError(), std::string(InstallationHistory::ImportError(
                                               InstallationHistory::ImportError::Code::tooLarge)
                                               .what()));
    EXPECT_FALSE(m.isReadingImport());
}

TEST_F(ImportTest, APreviewIsRefusedWhilePausedOrCapturing) {
    {
        AppModel& m = make();
        m.setRecordingMode(RecordingMode::paused);
        QCoro::waitFor(m.previewImport());
        EXPECT_FALSE(m.importPresented());
        // The model is replaced by the next make(), so the block ends the reference to it here.
        model.reset();
    }
    AppModel& m = make();
    // Keeps a capture pending while the preview is asked for. It has to be finished below, or the
    // scan's task would not end.
    auto scanning = startScan();
    QCoro::waitFor(m.previewImport());
    EXPECT_FALSE(m.importPresented());
    EXPECT_EQ(services.previewReads, 0);
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(scanning));
}

TEST_F(ImportTest, AManualImportSavesShowsTheWeekAndClosesTheSheet) {
    AppModel& m = makeCounting();
    // Range, search, navigation and selection are all set to something that could hide the new
    // records, so each reset checked below is a real change.
    m.setRange(std::string(toRaw(HistoryTimeWindow::month)));
    m.setSearch("editor");
    m.setNavigation(SidebarDestination::category(EventCategory::storage));
    m.setSelected(event("x", testNow));
    m.setImportPresented(true);
    const std::vector<InstallationRecord> chosen = {record("Editor"), record("Browser", 50)};
    QCoro::waitFor(m.importHistory(chosen));

    EXPECT_EQ(m.importedIDs(), (std::set{chosen[0].id(), chosen[1].id()}));
    EXPECT_EQ(m.journal().initialHistoryImportCompletedAt, testNow);
    EXPECT_EQ(storedJournal(), m.journal());
    // One save, announced once at its start and once at its end, unlike the silent one of the
    // initial import.
    EXPECT_EQ(savingChanges, 2);
    EXPECT_EQ(m.range(), "week");
    EXPECT_EQ(m.navigation(), SidebarDestination::timeline());
    EXPECT_EQ(m.search(), "");
    EXPECT_FALSE(m.selected());
    EXPECT_FALSE(m.importPresented());
}

TEST_F(ImportTest, AManualImportOfNothingNewSavesNothingAndKeepsTheSheet) {
    AppModel& m = make();
    Journal journal;
    // Equal to the record imported below, so there is nothing new in it.
    journal.importedInstallations = std::vector{record("Editor")};
    journal.initialHistoryImportCompletedAt = testNow.addingSeconds(-86400);
    m.setJournal(journal);
    m.setSearch("editor");
    m.setImportPresented(true);
    QCoro::waitFor(m.importHistory({record("Editor")}));
    // An empty choice is treated like a choice of known records.
    QCoro::waitFor(m.importHistory({}));

    // Setting the journal on the model writes no file, so one found here could come only from the
    // import.
    EXPECT_FALSE(FileSystem::real().status(journalPath(), true));
    EXPECT_TRUE(m.importPresented());
    EXPECT_EQ(m.search(), "editor");
}

TEST_F(ImportTest, AManualImportWhoseSaveFailsReportsItAndKeepsEverything) {
    files.failPath("open", "journal", EACCES);
    AppModel& m = make();
    m.setImportPresented(true);
    QCoro::waitFor(m.importHistory({record("Editor")}));

    ASSERT_TRUE(m.error());
    // A failed manual import raises the general error, whereas the initial one only sets its own
    // message.
    EXPECT_TRUE(m.error()->starts_with("History couldn’t be saved. ")) << *m.error();
    EXPECT_EQ(m.journal(), Journal());
    // The sheet stays open, so the same choice can be tried again.
    EXPECT_TRUE(m.importPresented());
    EXPECT_FALSE(m.isSaving());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
