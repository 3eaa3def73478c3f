/*
 * Draws the import sheet from the model's state: progress while the package history is read, an
 * error with a retry, or a preview of the records found. Changes in the model and the checkbox
 * lead to refresh, which takes the current id sets, works out the selection and rebuilds the list
 * only if its rows would look different. importSelection splits the preview into rows to list,
 * candidates and records still new; the button counts and sends the new ones. Selection and row
 * marks share the id sets, so refresh sets these before using either.
 */
#include "app/ui/history/ImportHistoryView.h"

#include "app/model/AppModel.h"
#include "app/model/ModelSignals.h"
#include "app/platform/Translated.h"
#include "app/ui/history/ImportSelection.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetKeys.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "core/history/InstallationHistory.h"
#include "core/history/InstallationRuns.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// How a listed record stands in the journal.
enum class RecordMark { none, imported, recorded };

// The records a row stands for: its lead, then the others of its run.
template <class Each> void forEachRecord(const Event& row, Each each) {
    // The row must have an installationRecord, as it is dereferenced unchecked. The rows that come
    // here were made by installationRunEvents.
    each(*row.installationRecord);
    for (const InstallationRecord& record : row.foldedInstallations) {
        each(record);
    }
}

// One record that is not routine makes the whole row not routine. A run of five with four routine
// records is therefore listed while the checkbox is off, with all five as candidates, and gets the
// "app" symbol.
bool isRoutine(const Event& row) {
    bool routine = true;
    forEachRecord(
        row, [&](const InstallationRecord& record) { routine = routine && record.isRoutine(); });
    return routine;
}

// How a listed row stands in the journal: imported when all its records are, recorded when all
// are imported or shown by package events, else neither.
RecordMark markOf(const Event& row, const std::set<std::string>& importedIDs,
                  const std::set<std::string>& recordedIDs) {
    // Both start true and fall with the first record that does not fit. A run with one imported
    // record and one shown by a package event ends as recorded; add a third that is in neither set
    // and the row has no mark.
    bool imported = true;
    bool shown = true;
    forEachRecord(row, [&](const InstallationRecord& record) {
        const std::string id = record.id();
        const bool importedOne = importedIDs.contains(id);
        imported = imported && importedOne;
        shown = shown && (importedOne || recordedIDs.contains(id));
    });
    return imported ? RecordMark::imported : shown ? RecordMark::recorded : RecordMark::none;
}

QWidget* recordRow(const Event& row, RecordMark mark, QWidget* parent) {
    const InstallationRecord& lead = *row.installationRecord;
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* symbol = isRoutine(row) ? new SymbolView("gearshape", 16, Theme::background, widget)
                                  : new SymbolView("app", 16, Theme::applications, widget);
    symbol->setContentsMargins(0, 3, 0, 0);
    layout->addWidget(symbol, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QFont medium = Typography::body();
    medium.setWeight(QFont::Medium);
    // A run by the title the timeline gives it, a record of no run by its package.
    texts->addWidget(
        SheetParts::plain(qt(lead.aptRun ? row.displayTitle() : lead.name), medium, widget));
    // The subtitle here and the date below are the lead's alone, also when the row stands for a
    // whole run.
    texts->addWidget(SheetParts::text(qt(lead.eventSubtitle(EventWording::shown())),
                                      Typography::secondary(), Theme::secondaryText, widget));
    layout->addLayout(texts, 1);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(4);
    QLabel* when = SheetParts::text(qt(Formats::abbreviatedDateTime(lead.recordedAt)),
                                    Typography::secondary(), Theme::secondaryText, widget);
    when->setWordWrap(false);
    when->setAlignment(Qt::AlignRight);
    trailing->addWidget(when, 0, Qt::AlignRight);
    if (mark != RecordMark::none) {
        // In the journal already, or shown by a package event: Import leaves it out.
        QLabel* label =
            SheetParts::text(mark == RecordMark::imported ? translated("✓ Already imported")
                                                          : translated("✓ Already recorded"),
                             Typography::secondary(), Theme::secondaryText, widget);
        label->setWordWrap(false);
        trailing->addWidget(label, 0, Qt::AlignRight);
    }
    // Keeps the date and the mark at the top when the texts beside them are taller.
    trailing->addStretch(1);
    layout->addLayout(trailing);
    return widget;
}

} // namespace

// A row is kept or dropped whole, but its records are judged one by one. For a listed run of three
// with one already imported, the result is one row, three candidates and two new records. Known
// records stay among the candidates, so they are still listed with their mark. Without a preview
// everything is empty.
ImportSelection importSelection(const InstallationPreview* preview, bool includeRoutine,
                                const std::set<std::string>& importedIDs,
                                const std::set<std::string>& recordedIDs) {
    ImportSelection selection;
    if (!preview) {
        return selection;
    }
    for (Event& row : installationRunEvents(preview->records)) {
        if (!includeRoutine && isRoutine(row)) {
            continue;
        }
        forEachRecord(row, [&](const InstallationRecord& record) {
            const std::string id = record.id();
            if (!importedIDs.contains(id) && !recordedIDs.contains(id)) {
                selection.newRecords.push_back(record);
            }
            selection.candidates.push_back(record);
        });
        // Moved only now, as the loop over its records above still reads the row.
        selection.rows.push_back(std::move(row));
    }
    return selection;
}

// With nothing new the title counts 0, and refreshControls disables the button.
std::string importButtonTitle(std::size_t newRecords) {
    // TRANSLATORS: a button; {count} is the number of records it imports.
    return fillIn(translatePlural("Import {count} Record", "Import {count} Records", newRecords),
                  {{"count", std::to_string(newRecords)}});
}

ImportHistoryView::ImportHistoryView(AppModel& model, Sheet& sheet)
    : QWidget(&sheet), model_(model) {
    QVBoxLayout* column = SheetParts::column(*this, 680, 28, 18);
    column->addWidget(SheetParts::title("clock.arrow.circlepath",
                                        translated("A little history to start with"), Theme::accent,
                                        this));
    column->addWidget(SheetParts::text(
        translated("Import installation records from the last 7 days. They’ll appear on their "
                   "recorded dates, labeled “Imported from package history.”"),
        Theme::secondaryText, this));
    column->addWidget(SheetParts::text(
        translated("Events from before Kestrune was installed may be incomplete. This import "
                   "cannot reconstruct past storage changes, removals, or previous app "
                   "versions."),
        Theme::secondaryText, this));
    column->addWidget(SheetParts::divider(this));

    // The reading state.
    reading_ =
        SheetParts::progress(translated("Reading package history…"), Theme::secondaryText, 0, this);
    reading_->setMinimumHeight(150);
    column->addWidget(reading_);

    // The error state.
    failure_ = new QWidget(this);
    QVBoxLayout* failureColumn = SheetParts::stack(*failure_, 18);
    failureColumn->addWidget(SheetParts::problem(Theme::secondaryText, failureText_, failure_));
    tryAgain_ = SheetParts::actionButton(translated("Try Again"), failure_);
    failureColumn->addWidget(tryAgain_, 0, Qt::AlignLeft);
    column->addWidget(failure_);

    // The preview.
    preview_ = new QWidget(this);
    QVBoxLayout* previewColumn = SheetParts::stack(*preview_, 18);
    auto* windowRow = new QHBoxLayout;
    dates_ = SheetParts::text(QString(), Typography::secondary(), Theme::secondaryText, preview_);
    // Short texts beside a stretch: wrapped, the row would give them the width of their longest
    // word.
    dates_->setWordWrap(false);
    windowRow->addWidget(dates_);
    windowRow->addStretch(1);
    routine_ = new QCheckBox(translated("Include routine package records"), preview_);
    routine_->setFont(Typography::secondary());
    setPlainToolTip(*routine_, translated("Includes unattended upgrades and packages "
                                          "that APT installed automatically as "
                                          "dependencies."));
    windowRow->addWidget(routine_);
    previewColumn->addLayout(windowRow);
    empty_ = SheetParts::text(QString(), Theme::secondaryText, preview_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(130);
    previewColumn->addWidget(empty_);
    auto* scroll = new QScrollArea(preview_);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(QStringLiteral("importList"));
    scroll->setFixedHeight(250);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the bar always there, the rows keep their width when a new batch makes the list longer.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = scroll;
    previewColumn->addWidget(scroll);
    // Rows come in batches as the list nears its end: a large import builds one screen of them.
    const auto moreWhenNearTheEnd = [this, scroll] {
        // True within one page of the end. With rows 1200 high in the 250 high view, the maximum
        // is 950 and the page step 250, so more rows come from 700 on. A list too short to scroll
        // has maximum 0 and passes at once. Each batch changes the range and asks again, so at the
        // top this goes on until the rows are over 500 high or run out.
        const QScrollBar& bar = *scroll->verticalScrollBar();
        if (bar.value() >= bar.maximum() - bar.pageStep()) {
            addRows();
        }
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, moreWhenNearTheEnd);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, moreWhenNearTheEnd);
    skipped_ = SheetParts::text(QString(), Typography::secondary(), Theme::secondaryText, preview_);
    previewColumn->addWidget(skipped_);
    damaged_ = SheetParts::text(QString(), Typography::secondary(), Theme::secondaryText, preview_);
    previewColumn->addWidget(damaged_);
    leftOut_ = SheetParts::text(QString(), Typography::secondary(), Theme::secondaryText, preview_);
    previewColumn->addWidget(leftOut_);
    allImported_ = SheetParts::text(translated("These records are already in your timeline."),
                                    Theme::secondaryText, preview_);
    previewColumn->addWidget(allImported_);
    column->addWidget(preview_);

    column->addWidget(SheetParts::divider(this));
    pausedNote_ = SheetParts::text(
        translated("Recording is paused. Resume recording to import package history."),
        Typography::secondary(), Theme::secondaryText, this);
    column->addWidget(pausedNote_);
    QHBoxLayout* bottom = SheetParts::commands(*this);
    QLabel* local = SheetParts::text(translated("Local to this computer"), Typography::secondary(),
                                     Theme::secondaryText, this);
    local->setWordWrap(false);
    bottom->addWidget(local);
    bottom->addStretch(1);
    cancel_ = SheetParts::button(translated("Cancel"), this);
    import_ = SheetParts::actionButton(QString(), this);
    import_->setDefault(true);
    bottom->addWidget(cancel_);
    bottom->addWidget(import_);

    connect(cancel_, &QPushButton::clicked, this, [this] { model_.setImportPresented(false); });
    // The coroutine starts at the call and runs on after the local task object is gone; its
    // outcome comes back through the model's signals.
    connect(import_, &QPushButton::clicked, this, [this] {
        // What is listed at the press, whatever later redraws show.
        QCoro::Task<> importing = model_.importHistory(selection().newRecords);
    });
    connect(tryAgain_, &QPushButton::clicked, this,
            [this] { QCoro::Task<> reading = model_.previewImport(); });
    connect(routine_, &QCheckBox::toggled, this, &ImportHistoryView::refresh);
    // The journal is among the signals because its changes can alter the id sets, and with them
    // the marks and the number of new records.
    connectBusyChanges(model_, this, &ImportHistoryView::refresh,
                       {&AppModel::importPreviewChanged, &AppModel::importErrorChanged,
                        &AppModel::recordingModeChanged, &AppModel::journalChanged});
    // The condition is the one refreshControls puts on Cancel; change the two together.
    new SheetKeys(sheet, *this, cancel_, import_, [this] { return !model_.isSaving(); });
    // Comes last, as it writes to nearly every widget made above and decides which of the sections
    // show at first.
    refresh();
}

// Worked out anew at each call from the model's preview, the checkbox and the id sets refresh
// stored, so the list, the button's count and the import follow the same rules. A call groups all
// the preview's records again, so it does not belong in a loop over rows.
ImportSelection ImportHistoryView::selection() const {
    const auto& preview = model_.importPreview();
    return importSelection(preview ? &*preview : nullptr, routine_->isChecked(), importedIDs_,
                           recordedIDs_);
}

void ImportHistoryView::refresh() {
    const bool readingNow = model_.isReadingImport();
    const auto& error = model_.importError();
    const auto& preview = model_.importPreview();
    // Needed before selection() and markOf below, which read these copies and not the model.
    importedIDs_ = model_.importedIDs();
    recordedIDs_ = model_.recordedByPackageEvents();

    reading_->setVisible(readingNow);
    // Reading goes before an error and an error before a preview, so at most one section shows
    // even if the model still holds an older preview.
    failure_->setVisible(!readingNow && error.has_value());
    failureText_->setText(error ? qt(*error) : QString());
    const bool showsPreview = !readingNow && !error && preview.has_value();
    preview_->setVisible(showsPreview);

    const ImportSelection shown = selection();
    if (preview) {
        // TRANSLATORS: {start} and {end} are dates, as "Dec 10, 2026".
        dates_->setText(qt(fillIn(translate("{start} – {end}"),
                                  {{"start", Formats::abbreviatedDate(preview->from)},
                                   {"end", Formats::abbreviatedDate(preview->through)}})));
        // An empty list with records in the preview can only come from the checkbox being off,
        // since a row that is kept adds at least its lead to the candidates.
        empty_->setText(preview->records.empty()
                            ? translated("No installation records found in the last 7 days.")
                            : translated("Only routine package records were found. Include "
                                         "them above to preview those records."));
        // Written for a count of 0 too; the visibility set below hides the sentence then.
        skipped_->setText(qt(
            // TRANSLATORS: {count} is a number of records.
            fillIn(translatePlural("{count} malformed record in the package history was skipped.",
                                   "{count} malformed records in the package history were skipped.",
                                   static_cast<unsigned long long>(preview->skippedRecords)),
                   {{"count", std::to_string(preview->skippedRecords)}})));
        damaged_->setText(qt(InstallationHistory::skippedLogsText(preview->damagedLogs)));
        leftOut_->setText(qt(fillIn(
            // TRANSLATORS: {maximum} is how many records the list holds, as "10,000"; {count}
            // how many more were left out.
            translatePlural("The list holds at most {maximum} records: {count} other was left "
                            "out, routine ones and the oldest first.",
                            "The list holds at most {maximum} records: {count} others were left "
                            "out, routine ones and the oldest first.",
                            static_cast<unsigned long long>(preview->leftOutRecords)),
            {{"maximum", Formats::groupedInteger(InstallationHistory::maximumRecords)},
             {"count", Formats::groupedInteger(preview->leftOutRecords)}})));
    }
    empty_->setVisible(shown.candidates.empty());
    list_->setVisible(!shown.candidates.empty());
    skipped_->setVisible(preview && preview->skippedRecords > 0);
    damaged_->setVisible(preview && !preview->damagedLogs.empty());
    leftOut_->setVisible(preview && preview->leftOutRecords > 0);
    allImported_->setVisible(!shown.candidates.empty() && shown.newRecords.empty());
    // Rows are made again only when what they show changed.
    std::vector<std::string> listed;
    for (const Event& row : shown.rows) {
        // The key holds what can change a row's look: its id, its mark and how many records are
        // folded into it. An imported row "a" with two folded records gives "a+2". Without the
        // mark, rows would look new after their import; without the count, a run that grew under
        // the same id would keep its old row.
        std::string id = row.id;
        const RecordMark mark = markOf(row, importedIDs_, recordedIDs_);
        id += mark == RecordMark::imported ? "+" : mark == RecordMark::recorded ? "=" : "-";
        id += std::to_string(row.foldedInstallations.size());
        listed.push_back(std::move(id));
    }
    // An unchanged list keeps its widgets and its scroll position. While the preview is hidden
    // listed_ stays as it is, so a new reading with the same outcome rebuilds nothing.
    if (showsPreview && listed != listed_) {
        listed_ = std::move(listed);
        rebuildList(shown);
    }
    import_->setText(qt(importButtonTitle(shown.newRecords.size())));
    refreshControls();
}

// Starts the list over for a new set of rows. rowsLayout_ moves to the new widget before setWidget
// deletes the old one, so a scroll bar signal in between does not reach a deleted layout.
void ImportHistoryView::rebuildList(const ImportSelection& shown) {
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 4, 0, 4);
    rowsLayout_->setSpacing(14);
    rowsLayout_->addStretch(1);
    // A copy of the rows, because later batches are built long after the caller's selection is
    // gone.
    listedRows_ = std::make_shared<const std::vector<Event>>(shown.rows);
    rowsBuilt_ = 0;
    // The first batch before the rows show, so it shows with them.
    addRows();
    static_cast<QScrollArea*>(list_)->setWidget(rows);
}

// Builds the next batch and does nothing before the first list or after its last row. rowsBuilt_
// is both the loop's counter and the place where the next call goes on. The closing stretch is the
// layout's last item: with three rows built the count is 4, and the next row goes in at index 3.
void ImportHistoryView::addRows() {
    if (!listedRows_ || rowsBuilt_ >= listedRows_->size()) {
        return;
    }
    const std::size_t end = std::min(listedRows_->size(), rowsBuilt_ + rowBatch);
    for (; rowsBuilt_ < end; ++rowsBuilt_) {
        const Event& row = (*listedRows_)[rowsBuilt_];
        // Before the closing stretch.
        rowsLayout_->insertWidget(
            rowsLayout_->count() - 1,
            recordRow(row, markOf(row, importedIDs_, recordedIDs_), rowsLayout_->parentWidget()));
    }
}

// Import needs an idle model, recording that is not paused and at least one new record. Cancel is
// held back only by saving, so the sheet can be left while the history is still being read.
void ImportHistoryView::refreshControls() {
    const bool paused = !model_.canRecord();
    const bool busy = model_.busy();
    import_->setEnabled(!busy && !paused && !selection().newRecords.empty());
    tryAgain_->setEnabled(!busy && !paused);
    cancel_->setEnabled(!model_.isSaving());
    pausedNote_->setVisible(paused);
}

// Takes the labels of the whole view, title and bottom row included, but of the list only the rows
// built so far. isVisibleTo asks whether a label would show if this view did, so it works before
// the sheet is on screen and leaves out the hidden sections.
QStringList ImportHistoryView::middleTexts() const {
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (label->isVisibleTo(this) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

} // namespace kestrune
