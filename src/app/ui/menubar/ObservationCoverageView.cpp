/*
 * Builds the observation coverage sheet: a fixed title, a scrolling report and two buttons. The
 * report is never edited in place. Whenever one of the connected model or folder signals arrives,
 * rebuild makes a new widget, passes it through the write functions in reading order, and hands it
 * to the scroll area, which deletes the one before. The write functions share a ReportWriter that
 * appends to one column, so the order of calls is the order on screen.
 */
#include "app/ui/menubar/ObservationCoverageView.h"

#include "app/access/FolderAccess.h"
#include "app/model/AppModel.h"
#include "app/platform/Translated.h"
#include "app/ui/inspector/FolderInspectorState.h"
#include "app/ui/inspector/StorageMeasurementsView.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetKeys.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/memory/MemoryChannelList.h"
#include "app/ui/menubar/CountList.h"
#include "core/capture/CaptureTexts.h"
#include "core/journal/ObservationCoverage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Only marked for translation here; the lookup happens when rebuild draws them. They are used by
// index, with the retention paragraph placed between the first and the second, so reordering the
// array reorders the report.
constexpr const char* limitations[] = {
    translatable(
        "Events from before Kestrune was installed may be incomplete. Imported records include "
        "only installations recorded in the package history; they cannot reconstruct past "
        "storage changes, removals, or previous app versions."),
    translatable(
        "Sleep and wake activity is recorded only while Kestrune is running. Shutdown and logout "
        "are not reported because logind announces them before they happen and cannot confirm "
        "that they did."),
    translatable(
        "Connection history is recorded only while awake and running, when enabled. Network-path "
        "availability does not confirm internet access or VPN protection. Bluetooth covers "
        "supported paired devices, not every accessory. Wi-Fi and route changes settle for 2 "
        "seconds; Bluetooth changes for 5 seconds; sleep and relaunch establish a new starting "
        "point.")};

// The thresholds are part of the translated sentence and are not computed from any constant here,
// so a change to the detection limits has to be made in this text as well.
constexpr const char* closingText = translatable(
    "Only readable locations are compared. A definition on disk does not establish that a "
    "background item is enabled or running. Folder changes appear at 1 GB net or 500 MB within an "
    "immediate child folder. Trash changes appear at 100 MB or when observed empty; "
    "available-space changes at 5 GB.");

// Adds to the report column as it goes.
class ReportWriter {
public:
    // Keeps references only, so the report widget and its column must outlive the writer. In
    // rebuild all three belong to the same call.
    ReportWriter(QWidget& report, QVBoxLayout& column) : report_(report), column_(column) {}

    void heading(const QString& text) {
        column_.addWidget(SheetParts::plain(text, Typography::heading(), &report_));
    }
    void line(const QString& text) {
        column_.addWidget(SheetParts::plain(text, report_.font(), &report_));
    }
    void secondary(const QString& text) {
        column_.addWidget(SheetParts::text(text, Theme::secondaryText, &report_));
    }
    void warning(const QString& text) {
        column_.addWidget(SheetParts::text(text, Theme::storage, &report_));
    }
    void divider() { column_.addWidget(SheetParts::divider(&report_)); }
    // Adding to the column makes the report the widget's parent, so whatever is passed in is
    // deleted together with that report.
    void widget(QWidget* made) { column_.addWidget(made); }
    // Two lines 5 points apart; the first in the secondary colour when `quietFirst`.
    void entry(const QString& first, const QString& second, bool quietFirst) {
        // Created without a parent; addLayout below gives it to the column. Its own spacing keeps
        // the pair closer together than separate entries of the column.
        auto* box = new QVBoxLayout;
        box->setSpacing(5);
        box->addWidget(quietFirst ? SheetParts::text(first, Theme::secondaryText, &report_)
                                  : SheetParts::plain(first, report_.font(), &report_));
        box->addWidget(quietFirst ? SheetParts::plain(second, report_.font(), &report_)
                                  : SheetParts::text(second, Theme::secondaryText, &report_));
        column_.addLayout(box);
    }
    QWidget& report() { return report_; }

private:
    QWidget& report_;
    QVBoxLayout& column_;
};

// The names captures give their stages, read in the reader's language; a storage root's name is
// a value and shows as stored.
QString stageName(const std::string& name) {
    // These must match the names stored in captures character for character. A stage missing from
    // the list is not an error: its stored name is simply shown untranslated.
    static constexpr const char* stages[] = {translatable("Applications and Background Inventory"),
                                             translatable("Application Bundle Sizes")};
    for (const char* stage : stages) {
        if (name == stage) {
            return translated(stage);
        }
    }
    return qt(name);
}

QWidget* timingRows(const std::vector<ScanTiming>& timings, QWidget* parent) {
    auto* rows = new QWidget(parent);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(16, 6, 0, 0);
    for (const ScanTiming& timing : timings) {
        auto* row = new QHBoxLayout;
        // The stretch of 1 gives the name all the spare width, which pushes the duration to the
        // far edge of the row.
        row->addWidget(SheetParts::plain(stageName(timing.name), rows->font(), rows), 1);
        const std::string duration = Formats::oneDecimal(timing.seconds);
        // TRANSLATORS: {seconds} is a number of seconds with one decimal, as "12.3".
        std::string shown = fillIn(translate("{seconds} s"), {{"seconds", duration}});
        // A limited stage replaces the whole text instead of appending to it, so a translation can
        // order the number and the word freely, as in "12.3 s · Limited".
        if (!timing.complete) {
            // TRANSLATORS: {seconds} is a number of seconds with one decimal, as "12.3";
            // "Limited": the stage could not read everything.
            shown = fillIn(translate("{seconds} s · Limited"), {{"seconds", duration}});
        }
        QLabel* seconds = SheetParts::plain(qt(shown), rows->font(), rows);
        seconds->setWordWrap(false);
        row->addWidget(seconds);
        column->addLayout(row);
    }
    return rows;
}

// Accepts null, meaning nothing has been captured yet: the heading and one line are written and
// the rest is skipped, so the code after the early return may dereference the pointer.
void writeLatest(ReportWriter& out, const Snapshot* latest) {
    out.heading(translated("Latest Observation"));
    if (!latest) {
        out.line(translated("No observation has been captured yet."));
        return;
    }
    out.line(qt(Formats::abbreviatedDateTime(latest->timestamp)));
    const std::size_t applications = latest->applications.size();
    const std::size_t definitions = latest->backgroundItems.size();
    const std::size_t folders = latest->folders.size();
    // Each count picks its own plural form before the three phrases are joined, so 1 application
    // and 3 measured folders can stand in one line. Zero counts are passed on too.
    out.line(countList(
        {// TRANSLATORS: {count} is a number of applications found by the latest capture.
         fillIn(translatePlural("{count} application", "{count} applications", applications),
                {{"count", std::to_string(applications)}}),
         // TRANSLATORS: {count} is a number of background items' definitions found.
         fillIn(translatePlural("{count} background definition", "{count} background definitions",
                                definitions),
                {{"count", std::to_string(definitions)}}),
         // TRANSLATORS: {count} is a number of folders whose sizes were measured.
         fillIn(translatePlural("{count} measured folder", "{count} measured folders", folders),
                {{"count", std::to_string(folders)}})}));
    if (latest->captureDuration) {
        // TRANSLATORS: {seconds} is a number of seconds with one decimal, as "4.3".
        out.secondary(qt(fillIn(translate("Capture completed in {seconds} seconds"),
                                {{"seconds", Formats::oneDecimal(*latest->captureDuration)}})));
    }
    // The builder holds its own copy of the timings, so it does not depend on the snapshot still
    // existing at the time the group calls it.
    if (latest->scanTimings) {
        out.widget(new DisclosureGroup(
            translated("Capture Timing"),
            [timings = *latest->scanTimings](QWidget* parent) {
                return timingRows(timings, parent);
            },
            &out.report()));
    }
    // The issues appear in sorted text order, not in the order the capture met them, because
    // distinctIssues sorts them to drop repeats.
    for (const std::string& issue : distinctIssues(*latest)) {
        out.warning(qt(shownCaptureText(issue)));
    }
}

// Needs a real snapshot, so the caller tests for null first. Each block writes its own divider
// before its content, which is why a block without data leaves no stray line behind.
void writeStorage(ReportWriter& out, const Snapshot& latest,
                  const std::vector<RecommendedFolder>& recommended) {
    // An earlier capture may have stored a report of no bundles: it measured nothing.
    if (latest.applicationStorage && !latest.applicationStorage->records.empty()) {
        out.divider();
        out.widget(new StorageMeasurementsView(translated("Application Bundle Sizes"),
                                               *latest.applicationStorage, 0, &out.report()));
    }
    if (latest.folderStorage) {
        // Named as Folder Sizes names them: by the titles of folder setup, by path where two
        // would read alike.
        std::vector<std::string> paths;
        // All paths are collected before any label is asked for, since whether a title is
        // ambiguous can only be judged against the other folders.
        for (const FolderStorageReport& folder : *latest.folderStorage) {
            paths.push_back(FolderInspector::normalisedPath(folder.path));
        }
        const std::map<std::string, std::string> labels =
            FolderInspector::rootLabels(paths, recommended);
        // The lookup must normalise the path exactly as the collecting loop did, because the
        // labels are keyed by that form and at() throws for a key it does not find.
        for (const FolderStorageReport& folder : *latest.folderStorage) {
            out.divider();
            out.widget(new StorageMeasurementsView(
                qt(labels.at(FolderInspector::normalisedPath(folder.path))), folder.children,
                folder.directFileBytes, &out.report()));
        }
    }
    // Absent notes and an empty list are treated alike: no divider and no heading.
    if (latest.coverage.notes && !latest.coverage.notes->empty()) {
        out.divider();
        out.heading(translated("Observation Scope"));
        for (const std::string& note : *latest.coverage.notes) {
            out.secondary(qt(shownCaptureText(note)));
        }
    }
}

void writeCoverage(ReportWriter& out, const ObservationCoverageReport& coverage) {
    out.divider();
    out.heading(translated("Intervals Without Observations"));
    // This section keeps its heading even without gaps, because the absence of gaps needs its own
    // caution. The access section further down disappears entirely when it has nothing to list.
    if (coverage.gaps.empty()) {
        out.secondary(translated("No long gaps were identified within the retained "
                                 "observations for this period. This does not establish "
                                 "continuous monitoring."));
    } else {
        out.secondary(qt(
            // TRANSLATORS: {count} is the number of long intervals without observations.
            fillIn(translatePlural("{count} long interval in this period. Sleep, quitting, manual "
                                   "captures, or other delays can leave gaps; their cause is not "
                                   "recorded.",
                                   "{count} long intervals in this period. Sleep, quitting, manual "
                                   "captures, or other delays can leave gaps; their cause is not "
                                   "recorded.",
                                   coverage.gaps.size()),
                   {{"count", std::to_string(coverage.gaps.size())}})));
        // The sentence above counts all gaps while this loop lists only the newest ones. With a
        // limit of 20, a period with 25 gaps reads "25 long intervals", lists 20 and ends with the
        // note on the most recent intervals.
        for (const ObservationGap* gap : newestFirst(coverage.gaps, coverageListLimit)) {
            // TRANSLATORS: {start} and {end} are dates and times, as "Dec 17, 2026, 9:41 AM".
            out.entry(qt(fillIn(translate("{start} → {end}"),
                                {{"start", Formats::abbreviatedDateTime(gap->start)},
                                 {"end", Formats::abbreviatedDateTime(gap->end)}})),
                      gap->isOngoing ? translated("No newer observation yet")
                                     : translated("No observations between these captures"),
                      false);
        }
        // The number 20 is written into the translated text, here and in the note for access
        // reports, so both have to change along with coverageListLimit. A list of exactly the
        // limit is complete and gets no note.
        if (coverage.gaps.size() > coverageListLimit) {
            out.secondary(translated("Showing the 20 most recent intervals."));
        }
    }
    if (!coverage.accessIssues.empty()) {
        out.divider();
        out.heading(translated("Access and Measurement Limitations"));
        for (const ObservationAccessIssue* issue :
             newestFirst(coverage.accessIssues, coverageListLimit)) {
            // Here the date is the quiet line and the message the plain one, the reverse of the
            // gap entries, whose first line carries the information.
            out.entry(qt(Formats::abbreviatedDateTime(issue->timestamp)),
                      qt(shownCaptureText(issue->message)), true);
        }
        if (coverage.accessIssues.size() > coverageListLimit) {
            out.secondary(translated("Showing the 20 most recent reports."));
        }
    }
}

// 380 px high by preference; between 220 and 460 as the sheet's room allows.
class ReportScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // Only the height is replaced; the width hint stays the scroll area's own. The bounds of 220
    // and 460 are set by the view's constructor.
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), 380}; }
};

} // namespace

std::vector<std::string> distinctIssues(const Snapshot& snapshot) {
    // Works on a copy, so the snapshot keeps its issues in their recorded order and with their
    // repeats.
    std::vector<std::string> issues = snapshot.coverage.issues;
    // std::unique removes only neighbouring equals, so the sort has to come first: b, a, b becomes
    // a, b, b and then a, b.
    std::ranges::sort(issues);
    issues.erase(std::unique(issues.begin(), issues.end()), issues.end());
    return issues;
}

// The desktopIntegration function may be empty. Otherwise it is called on every rebuild with the
// new report as parent and must return a new widget each time, because the previous one is deleted
// with the old report.
ObservationCoverageView::ObservationCoverageView(
    AppModel& model, Sheet& sheet, std::function<QWidget*(QWidget* parent)> desktopIntegration)
    : QWidget(&sheet), model_(model), desktopIntegration_(std::move(desktopIntegration)) {
    QVBoxLayout* column = SheetParts::column(*this, 640, 24, 18);
    column->addWidget(
        SheetParts::title("", translated("Observation Coverage"), Theme::sectionHeading, this));
    column->addWidget(SheetParts::text(
        translated("Kestrune compares captured observations. Changes that happen and are "
                   "reversed between captures may not appear."),
        Theme::secondaryText, this));
    scroll_ = new ReportScrollArea(this);
    // Keeps the scroll area from taking keyboard focus by Tab or by a click.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // Lets the report follow the width of the viewport, so long texts wrap. With the horizontal
    // bar switched off below, anything wider could not be scrolled into view.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A bar that is always present keeps the viewport width the same for short and long reports,
    // so the text does not wrap differently when the length changes.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMinimumHeight(220);
    scroll_->setMaximumHeight(460);
    column->addWidget(scroll_);

    QHBoxLayout* buttons = SheetParts::commands(*this);
    settings_ = SheetParts::actionButton(translated("Observation Settings"), this);
    done_ = SheetParts::actionButton(translated("Done"), this);
    done_->setDefault(true);
    buttons->addWidget(settings_);
    buttons->addStretch(1);
    buttons->addWidget(done_);

    connect(settings_, &QPushButton::clicked, this,
            [] { emit ApplicationRequests::shared().openSettings(); });
    connect(done_, &QPushButton::clicked, &sheet, &Sheet::accept);
    // The loop variable has a single type, so only signals with the same signature fit in this
    // list; one with other parameters needs a connect of its own. Every arrival redraws the whole
    // report, and several in a row are not merged.
    for (auto signal :
         {&AppModel::journalChanged, &AppModel::activityErrorChanged, &AppModel::rangeChanged,
          &AppModel::customWindowDaysChanged, &AppModel::observationNowChanged,
          &AppModel::navigationChanged, &AppModel::snapshotViewModeChanged}) {
        connect(&model_, signal, this, &ObservationCoverageView::rebuild);
    }
    // The recommended folders supply the titles of the storage sections, so a change to them has
    // to redraw the report even though the snapshot is the same.
    connect(&model_.folderAccess(), &FolderAccess::recommendedFoldersChanged, this,
            &ObservationCoverageView::rebuild);
    new SheetKeys(sheet, *this, done_, done_);
    // Draws the first report. It has to follow the creation of the scroll area, which rebuild uses
    // without checking.
    rebuild();
}

// Replaces the whole report with one drawn from the model's present state. The new widget stays
// detached until it is filled, so the old report remains in place while the new one is written.
void ObservationCoverageView::rebuild() {
    auto* report = new QWidget;
    // Set before anything is written, because the writer reads the report's font for its plain
    // lines and entries.
    report->setFont(Typography::body());
    auto* column = new QVBoxLayout(report);
    // The 12 on the right keeps text clear of the scroll bar in a left-to-right layout.
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(18);
    ReportWriter out(*report, *column);

    // An activity error goes above everything else, and the rest of the report is still written
    // after it.
    if (const auto& error = model_.activityError()) {
        out.warning(qt(*error));
    }
    const Snapshot* latest = model_.latest();
    writeLatest(out, latest);
    if (latest) {
        writeStorage(out, *latest, model_.folderAccess().recommendedFolders());
    }
    out.divider();
    out.heading(translated("History Limitations"));
    out.secondary(translated(limitations[0]));
    // Either wording follows the same first limitation: the model tells whether events of this
    // snapshot's timeline are already gone or merely may be removed later.
    out.secondary(model_.hasIncompleteSnapshotHistory()
                      ? translated("Some earlier events in this snapshot’s timeline are no "
                                   "longer retained. Compare States can still compare the "
                                   "saved metadata, but cannot reconstruct deleted events.")
                      : translated("Older events may be removed as history reaches its "
                                   "retention limit. Saved snapshots retain their metadata, "
                                   "but do not preserve every intermediate event."));
    out.secondary(translated(limitations[1]));
    out.secondary(translated(limitations[2]));
    out.divider();
    out.heading(translated("Activity History on This Desktop"));
    out.widget(new MemoryChannelList(model_.memory(), report));
    // Calling an empty std::function would throw, so a view made without one leaves this part out.
    if (desktopIntegration_) {
        out.widget(desktopIntegration_(report));
    }
    // One report per drawing: both lists come from it.
    writeCoverage(out, model_.observationCoverage());
    out.divider();
    out.secondary(translated(closingText));
    // Takes up the spare height when the report is shorter than the viewport, so the entries stay
    // together at the top instead of spreading out.
    column->addStretch(1);

    // The scroll area takes ownership of the new report and deletes the previous one, along with
    // every widget in it. The layout has to be installed on the report before this call, as it was
    // when the column was made.
    scroll_->setWidget(report);
    // The old pointer refers to a deleted widget from the line above onwards, so it is replaced at
    // once; reportTexts reads through it.
    report_ = report;
}

// Collects the non-empty label texts at any depth of the current report, following the order of
// child objects rather than their position on screen.
QStringList ObservationCoverageView::reportTexts() const {
    QStringList texts;
    for (const QLabel* label : report_->findChildren<QLabel*>()) {
        // Visibility is asked relative to the report, so the result is the same before the sheet
        // itself is shown, while labels inside a hidden part of the report are left out.
        if (label->isVisibleTo(report_) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

} // namespace kestrune
