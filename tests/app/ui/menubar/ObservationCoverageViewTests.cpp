/*
 * Checks the observation coverage report, which tells the user what was captured, what limits it
 * and where observations are missing, together with the storage texts it shows. The sheet tests
 * set up the model's journal or the memory service, open the view and compare its wording through
 * reportTexts. Several then change the model or the service while the view is open and expect the
 * texts to follow. The remaining tests call the list and text helpers directly or build the
 * measurements view on its own.
 */
#include "app/access/FolderAccess.h"
#include "app/model/AppModelTesting.h"
#include "app/ui/inspector/StorageMeasurementTexts.h"
#include "app/ui/inspector/StorageMeasurementsView.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/menubar/ObservationCoverageView.h"
#include "app/ui/settings/GnomeIntegrationStatus.h"
#include "core/history/HistoryTimeWindow.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Paths.h"
#include "support/EnvironmentGuard.h"
#include "support/ScriptedGnomeShellExtensions.h"
#include "support/SheetHost.h"

#include <QLabel>
#include <QRegularExpression>

#include <QPushButton>
#include <QSignalSpy>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString noObservation = QStringLiteral("No observation has been captured yet.");
// The two captions are checked separately because the lists are cut separately: 21 captures with
// an issue each overflow the reports but leave just 20 intervals.
const QString intervalsCapped = QStringLiteral("Showing the 20 most recent intervals.");
const QString reportsCapped = QStringLiteral("Showing the 20 most recent reports.");

// The limit counts from the end of the list, so 3 out of 1 to 5 gives 5, 4, 3. A limit beyond the
// length gives the whole list reversed, and an empty list gives an empty result.
TEST(NewestFirst, TakesTheLastEntriesInReverse) {
    const std::vector<int> list = {1, 2, 3, 4, 5};
    // newestFirst hands back pointers to the entries, so they are read out before comparing, and
    // the list has to outlive the result.
    const auto values = [](const std::vector<const int*>& shown) {
        std::vector<int> result;
        for (const int* each : shown) {
            result.push_back(*each);
        }
        return result;
    };
    EXPECT_EQ(values(newestFirst(list, 3)), (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(values(newestFirst(list, 20)), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(newestFirst(std::vector<int>{}, 20).empty());
}

// The order is that of the characters' codes, not of a dictionary: the capital "C" comes before
// "a". The second "b" is dropped.
TEST(DistinctIssues, ListsEachIssueOnceInAscendingOrder) {
    Snapshot made;
    made.coverage.issues = {"b", "a", "b", "C"};
    EXPECT_EQ(distinctIssues(made), (std::vector<std::string>{"C", "a", "b"}));
}

// Joins a model with a sheet to show the report in. A test prepares its data, calls open() and
// then reads the texts, usually through shows().
class CoverageSheetTest : public ModelTest, public SheetHost {
protected:
    void SetUp() override {
        make();
        // The range is widened to the whole history because captures() reaches back weeks: 26
        // captures at 25-hour steps span about 26 days, and a shorter range could hide some. The
        // model must exist first, so make() comes before this.
        model->setRange(std::string(toRaw(HistoryTimeWindow::all)));
    }

    ObservationCoverageView& open() {
        // The view is built from the model's state at this moment, so data a test wants in the
        // first texts has to be set before open().
        view = new ObservationCoverageView(*model, *sheet);
        sheet->open();
        return *view;
    }

    // `count` captures a day and an hour apart, the last a minute ago: count - 1 gaps, each
    // with an access issue.
    void captures(int count) {
        Journal journal;
        // Counting down appends the oldest capture first, the order a journal grows in. The number
        // in each issue is therefore its age rank: "Issue 0" belongs to the newest capture, a
        // minute before testNow.
        for (int i = count - 1; i >= 0; --i) {
            // 90000 seconds are 25 hours, long enough for each step to be reported as a gap.
            Snapshot made = snapshot(testNow.addingSeconds(-60 - i * 90000.0));
            made.coverage.issues = {"Issue " + std::to_string(i)};
            journal.append(made, false);
        }
        model->setJournal(journal);
    }

    // Compares against whole texts, not parts of them, so the argument has to be the complete
    // wording of one text.
    bool shows(const QString& text) const { return view->reportTexts().contains(text); }

    // Null until a test opens the sheet; shows() must not be called before that.
    ObservationCoverageView* view = nullptr;
};

TEST_F(CoverageSheetTest, WithoutAnyCaptureTheFixedSectionsStillShow) {
    open();
    const QStringList texts = view->reportTexts();
    // Stops the test before the two index reads below if the report came out too short.
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Latest Observation"));
    EXPECT_EQ(texts[1], noObservation);
    EXPECT_TRUE(shows("History Limitations"));
    EXPECT_TRUE(shows("Intervals Without Observations"));
    EXPECT_FALSE(shows("Application Bundle Sizes"));
    EXPECT_FALSE(shows("Observation Scope"));
    EXPECT_FALSE(shows("Access and Measurement Limitations"));
    EXPECT_TRUE(texts.last().startsWith("Only readable locations are compared."));
}

// Two different limits: copies recorded without a source application, and no recording at all.
// Each brings its own sentence into the report.
TEST_F(CoverageSheetTest, SaysWhatThisDesktopLetsTheClipboardHistoryRecord) {
    const std::string unnamed = "Copies are recorded without their application on this desktop";
    const std::string none = "This desktop gives background programs no access to the clipboard";
    services.memory->clipboardUnnamed = unnamed;
    open();
    EXPECT_TRUE(shows(QString::fromStdString(unnamed)));
    // Nothing recorded at all is what it says then.
    services.memory->clipboardMissing = none;
    // clipboardUnnamed is still set at this point, so this second report proves that the missing
    // access takes precedence and hides the lesser limit.
    const ObservationCoverageView again(*model, *sheet);
    EXPECT_TRUE(again.reportTexts().contains(QString::fromStdString(none)));
    EXPECT_FALSE(again.reportTexts().contains(QString::fromStdString(unnamed)));
}

// Each channel adds its name, its state and, when it isn't recorded, the reason.
TEST_F(CoverageSheetTest, ListsWhatEachMemoryChannelRecordsInThisSessionAsItChanges) {
    services.memory->knownSession = DesktopSession::fromEnvironment("", "x11", ":0");
    services.memory->launchesMissing = "No user manager.";
    open();
    const QStringList texts = view->reportTexts();
    const qsizetype heading = texts.indexOf("Activity History on This Desktop");
    ASSERT_GE(heading, 0);
    // The 11 texts are the session line, three for launches, two each for recent files and
    // downloads, and three for the clipboard. Comparing them as one run also fixes their order.
    EXPECT_EQ(
        texts.mid(heading + 1, 11),
        (QStringList{"This session: X11", "Application launches", "Not recorded",
                     "No user manager.", "Recent files", "Recorded", "Downloads", "Recorded",
                     "Clipboard", "Not recorded", "Turned off in Activity History settings."}));

    // Both channels become available while the report is open, and the same view has to drop both
    // reasons without being built again. The launches heading is checked first to show that the
    // section itself is still there.
    services.memory->launchesMissing.reset();
    services.memory->switchClipboard(true);
    EXPECT_TRUE(shows("Application launches"));
    EXPECT_FALSE(shows("No user manager."));
    EXPECT_FALSE(shows("Turned off in Activity History settings."));
}

TEST_F(CoverageSheetTest, OnGnomeTheReportSaysWhatTheShellExtensionLeavesOut) {
    // This scripted shell is a local of the test, while the view would otherwise live on into the
    // fixture's teardown. That is why the test deletes the view itself at the end.
    ScriptedGnomeShellExtensions gnome;
    GnomeShellReading off;
    off.onGnome = true;
    off.shellMajor = 43;
    off.extensionRead = true;
    off.state = 2;
    off.version = 1;
    gnome.set(off);
    // The view is built by hand rather than through open() because it takes a factory for the
    // GNOME section, which ties the status widget to the scripted shell.
    view = new ObservationCoverageView(*model, *sheet, [&gnome](QWidget* parent) {
        return new GnomeIntegrationStatus(gnome, parent);
    });
    sheet->open();
    const QStringList texts = view->reportTexts();
    const qsizetype line = texts.indexOf("GNOME Integration");
    // indexOf gives -1 for a missing heading, so being greater than the other heading's index
    // proves both presence and order.
    ASSERT_GT(line, texts.indexOf("Activity History on This Desktop"));
    EXPECT_EQ(texts.mid(line + 1, 2),
              (QStringList{"Installed, off",
                           "Without it, copies made in Wayland applications are not named by "
                           "their application, and Kestrune has no icon in the top bar."}));
    // The click has to travel through the status widget to the shell, where it is counted as one
    // request to enable the extension.
    view->findChild<GnomeIntegrationStatus*>()->turnOn().click();
    EXPECT_EQ(gnome.enables, 1);
    // The report goes before the shell it reads.
    delete std::exchange(view, nullptr);
}

TEST_F(CoverageSheetTest, TheLatestCaptureShowsItsCountsTimingsIssuesAndSizes) {
    Snapshot latest = snapshot(testNow.addingSeconds(-60));
    // Default applications are enough, since the summary line just counts them.
    latest.applications.resize(3);
    // Durations are shown with one decimal: 4.26 becomes 4.3 here, and 12.34 becomes 12.3 in the
    // timings.
    latest.captureDuration = 4.26;
    latest.scanTimings =
        std::vector<ScanTiming>{{"Applications", 12.34, false}, {"Downloads", 12.34, true}};
    // The issues are unsorted and hold a duplicate, so the report has to sort and merge them to
    // list Alpha before a single Zeta.
    latest.coverage.issues = {"Zeta unreadable", "Alpha unreadable", "Zeta unreadable"};
    latest.coverage.notes = std::vector<std::string>{};
    StorageMeasurementRecord bundle;
    bundle.item.edit().path = "/opt/Tool.app";
    latest.applicationStorage = StorageMeasurementReport{{bundle}, testNow};
    Journal journal;
    journal.append(latest, false);
    model->setJournal(journal);
    open();

    EXPECT_TRUE(shows("3 applications · 0 background definitions · 0 measured folders"));
    EXPECT_TRUE(shows("Capture completed in 4.3 seconds"));
    // Once each under the latest observation, then again as that capture's access reports.
    EXPECT_EQ(view->reportTexts().filter("unreadable").mid(0, 2),
              (QStringList{"Alpha unreadable", "Zeta unreadable"}));
    EXPECT_TRUE(shows("Application Bundle Sizes"));
    EXPECT_FALSE(shows("Observation Scope")) << "an empty list of notes shows nothing";

    // findChild returns a single group, and the checks below count on it being the one with the
    // scan timings.
    auto* timing = view->report()->findChild<DisclosureGroup*>();
    ASSERT_TRUE(timing);
    EXPECT_FALSE(timing->isExpanded());
    // The timings start folded away, so the group is opened before their texts are looked for.
    // Both scans took the same time, which leaves the "Limited" mark as the difference between the
    // two texts.
    timing->setExpanded(true);
    EXPECT_TRUE(shows("12.3 s · Limited"));
    EXPECT_TRUE(shows("12.3 s"));
}

// An earlier capture may have stored a report of no bundles: it measured nothing.
TEST_F(CoverageSheetTest, AnEmptyBundleReportIsNotListed) {
    Snapshot latest = snapshot(testNow.addingSeconds(-60));
    // The report is present but has no records, so the section must depend on the records and not
    // on whether a report was stored.
    latest.applicationStorage = StorageMeasurementReport{};
    Journal journal;
    journal.append(latest, false);
    model->setJournal(journal);
    open();
    // Without this, a report that showed nothing whatever would pass the check below.
    ASSERT_FALSE(view->reportTexts().isEmpty());
    EXPECT_FALSE(shows("Application Bundle Sizes"));
}

TEST_F(CoverageSheetTest, FolderSizesAreNamedByTheirSetupTitlesAndCountOnlyChildFolders) {
    // Titles such as "Your background agents" depend on where the user's configuration lives.
    // Fixing the home and unsetting both XDG variables makes that /home/u/.config on every
    // machine.
    const Paths::ScopedHome home("/home/u");
    const EnvironmentGuard config("XDG_CONFIG_HOME", std::nullopt);
    const EnvironmentGuard data("XDG_DATA_HOME", std::nullopt);
    // Builds a folder report with the given bytes of its own files and a number of child folders
    // of 1000 bytes each, so expected totals are easy to work out.
    const auto folder = [](std::string path, std::int64_t direct, std::size_t children) {
        FolderStorageReport report;
        report.path = std::move(path);
        report.name = Paths::lastComponent(report.path);
        report.directFileBytes = direct;
        for (std::size_t i = 0; i < children; ++i) {
            StorageMeasurementRecord child;
            child.item.edit().path = report.path + "/c" + std::to_string(i);
            child.bytes = 1000;
            report.children.records.push_back(child);
        }
        return report;
    };
    Snapshot latest = snapshot(testNow.addingSeconds(-60));
    // The list mixes two folders the setup has titles for, two that share the name "build", one of
    // them with a trailing slash, and one with a name of its own.
    latest.folderStorage = std::vector<FolderStorageReport>{
        folder("/home/u/.config/autostart", 405, 0), folder("/etc/xdg/autostart", 0, 0),
        folder("/data/a/build", 0, 2), folder("/data/b/build/", 0, 1), folder("/srv/media", 0, 1)};
    Journal journal;
    journal.append(latest, false);
    model->setJournal(journal);
    open();
    // Keeps the texts ahead of "History Limitations", so that the checks below, above all those
    // for absent names, aren't met by later sections. If the heading is missing, everything is
    // kept.
    const auto sizesTexts = [&] {
        QStringList texts = view->reportTexts();
        const qsizetype start = texts.indexOf(QStringLiteral("History Limitations"));
        return start < 0 ? texts : texts.mid(0, start);
    };

    // The setup's titles come once the recommended folders have been read.
    QCoro::waitFor(model->folderAccess().readRecommendedFolders());
    const QStringList texts = sizesTexts();
    // Two folders named alike by the ends of their paths that tell them apart.
    for (const char* title : {"Your background agents", "System background agents", "a/build",
                              "b/build", "media"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(title))) << title;
    }
    EXPECT_FALSE(texts.contains("autostart"));
    EXPECT_FALSE(texts.contains("build"));
    // A folder without child folders shows its total alone.
    EXPECT_TRUE(texts.contains(QString::fromStdString(byteString(405))));
    // Two children of 1000 bytes and no files of its own make 2000. The 405 bytes above are direct
    // files alone, so that line carries no count of measured folders.
    EXPECT_TRUE(texts.contains(QString::fromStdString(byteString(2000) + " · 2 of 2 measured")));
    EXPECT_TRUE(texts.filter("0 of 0").isEmpty());
    // Only folders with child folders have a list of them.
    EXPECT_EQ(view->report()->findChildren<DisclosureGroup*>().size(), 3);
}

// Gaps lie between captures, so 21 captures make 20 gaps, just at the limit and without a caption.
// With 26 there are 25 gaps: the sentence gives the full number while the list stops at 20.
TEST_F(CoverageSheetTest, TwentyGapsAreAllShownNewestFirstAndMoreAreCut) {
    captures(21);
    open();
    EXPECT_TRUE(shows("20 long intervals in this period. Sleep, quitting, manual captures, or "
                      "other delays can leave gaps; their cause is not recorded."));
    EXPECT_EQ(view->reportTexts().count("No observations between these captures"), 20);
    EXPECT_FALSE(shows(intervalsCapped));
    EXPECT_TRUE(shows(reportsCapped)) << "21 captures reported an issue each";

    // Replaces the journal under the open view, which has to bring its texts up to date by itself.
    captures(26);
    EXPECT_TRUE(shows("25 long intervals in this period. Sleep, quitting, manual captures, or "
                      "other delays can leave gaps; their cause is not recorded."));
    EXPECT_EQ(view->reportTexts().count("No observations between these captures"), 20);
    EXPECT_TRUE(shows(intervalsCapped));
    EXPECT_TRUE(shows(reportsCapped));
    // The latest capture's own issue, then the 20 newest reports, the newest first.
    const QStringList issues = view->reportTexts().filter(QRegularExpression("^Issue "));
    // One from the latest observation plus 20 from the reports. "Issue 0" therefore stands at both
    // index 0 and index 1, and the list ends at "Issue 19", with 20 to 25 cut off.
    ASSERT_EQ(issues.size(), 21);
    EXPECT_EQ(issues[1], QStringLiteral("Issue 0"));
    EXPECT_EQ(issues.back(), QStringLiteral("Issue 19"));
}

TEST_F(CoverageSheetTest, SettingsOpenWithoutClosingAndDoneCloses) {
    open();
    // The requests object is shared by the whole process. The spy counts from here on, so it has
    // to exist before the click, and earlier requests don't matter.
    QSignalSpy settings(&ApplicationRequests::shared(), &ApplicationRequests::openSettings);
    view->settingsButton()->click();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_TRUE(sheet->isVisible());
    view->doneButton()->click();
    EXPECT_FALSE(sheet->isVisible());
}

// The extra bytes join the sum but not the count: 2'000'000'000 + 500'000'000 with one of two
// records measured. A report without records shows the bytes alone.
TEST(StorageSummary, AddsTheExtraBytesAndCountsTheMeasuredRecords) {
    StorageMeasurementReport report;
    EXPECT_EQ(storageSummary(report, 0), byteString(0));
    EXPECT_EQ(storageSummary(report, 405), byteString(405));
    StorageMeasurementRecord measured;
    measured.bytes = 2'000'000'000;
    StorageMeasurementRecord pending;
    report.records = {measured, pending};
    EXPECT_EQ(storageSummary(report, 500'000'000),
              byteString(2'500'000'000) + " · 1 of 2 measured");
}

// A size is current while the item it was measured for equals the record's item and no issue is
// noted. Either condition failing adds "Refresh pending", but the date stays.
TEST(MeasuredLine, IsDatedAndSaysWhenTheSizeNoLongerMatches) {
    StorageMeasurementRecord record;
    record.item.edit().path = "/opt/app";
    record.bytes = 10;
    EXPECT_FALSE(measuredLine(record)) << "no date, no line";
    record.measuredAt = testNow;
    record.measuredItem = record.item;
    const std::string dated = "Measured " + Formats::abbreviatedDateTime(testNow);
    EXPECT_EQ(measuredLine(record), dated);
    record.measuredItem->edit().version = "2";
    EXPECT_EQ(measuredLine(record), dated + " · Refresh pending");
    // Makes the items match again, so that the issue is the one remaining reason for the pending
    // mark.
    record.measuredItem = record.item;
    record.issue = "Permission denied";
    EXPECT_EQ(measuredLine(record), dated + " · Refresh pending");
}

// Rows are made on demand, so content() is null until the first expansion and callers must allow
// for that. A record without bytes shows "Pending" in place of a size.
TEST(StorageMeasurementsList, MakesItsRowsWhenFirstExpanded) {
    StorageMeasurementReport report;
    StorageMeasurementRecord pending;
    pending.item.edit().path = "/opt/a";
    pending.item.edit().name = "Pending App";
    report.records = {pending};
    StorageMeasurementsView view(QStringLiteral("Downloads"), report, 0);
    EXPECT_EQ(view.measurements()->content(), nullptr);
    view.measurements()->setExpanded(true);
    ASSERT_NE(view.measurements()->content(), nullptr);
    QStringList texts;
    for (const QLabel* label : view.measurements()->content()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_EQ(texts, (QStringList{"Pending App", "Pending"}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
