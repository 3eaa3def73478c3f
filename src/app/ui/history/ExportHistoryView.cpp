/*
 * Lets the person pick a format and write the history to a file of their choice. The segments set
 * `format_` and `storageChosen_` together; save() passes them to the file panel and then to a
 * background write. Two flags mark the phases, `choosing_` while the panel is open and `saving_`
 * while the write runs, and refresh() derives the state of the controls from them. Success closes
 * the sheet, while a failure leaves it open with a message so that the export can be tried again.
 */
#include "app/ui/history/ExportHistoryView.h"

#include "app/model/FailureText.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/FilePanels.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetKeys.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/Typography.h"
#include "core/platform/Files.h"
#include "core/storage/StorageHistoryCsv.h"

#include <QCheckBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrune {

namespace {

// The view need not end in a null character, so its length is passed along.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The suffix serves both as the end of the proposed name and as the default one, so they cannot
// disagree. CSV with `storage` set proposes "Kestrune-Storage-History.csv", JSON without it
// "Kestrune-History.json".
SavePanelRequest panelRequest(HistoryExport::Format format, bool storage) {
    const bool json = format == HistoryExport::Format::json;
    const std::string suffix = json ? "json" : "csv";
    // The proposed file names stay English, as the files' contents do.
    return {.title = translate("Export History"),
            .proposedName = (storage ? "Kestrune-Storage-History." : "Kestrune-History.") + suffix,
            .defaultSuffix = suffix,
            .nameFilter =
                json ? translate("JSON (*.json)") : translate("Comma-separated text (*.csv)")};
}

} // namespace

// The report is shared with the background write, but the sheet, the panels and the file system
// are plain references. The file system has to outlive even a write that is still running after
// the view has gone.
ExportHistoryView::ExportHistoryView(std::shared_ptr<const HistoryExport> report, Sheet& sheet,
                                     FilePanels& panels, FileSystem& files)
    : QWidget(&sheet), report_(std::move(report)), sheet_(sheet), panels_(panels), files_(files) {
    QVBoxLayout* column = SheetParts::column(*this, 540, 28, 18);
    column->addWidget(SheetParts::title("square.and.arrow.up", translated("Export History"),
                                        Theme::sectionHeading, this));
    const std::size_t events = report_->events.size();
    // The English keeps the plural for every count, as it always read.
    const std::string summary =
        // TRANSLATORS: {count} is a number of events, as "1,234".
        fillIn(translatePlural("{count} events from your current view. Your filters and "
                               "comparison mode are preserved.",
                               "{count} events from your current view. Your filters and "
                               "comparison mode are preserved.",
                               events),
               {{"count", Formats::groupedInteger(std::int64_t(events))}});
    column->addWidget(SheetParts::text(qt(summary), Theme::secondaryText, this));

    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(8);
    formatRow->addWidget(new QLabel(translated("Format"), this));
    formats_ = new SegmentedControl(this);
    formats_->setAccessibleName(translated("Format"));
    formats_->setFixedWidth(240);
    for (HistoryExport::Format each : allHistoryExportFormats) {
        QAbstractButton* segment = formats_->addSegment(qt(toRaw(each)));
        // Checked before the handler is connected, so setting up the initial choice does not run
        // it.
        segment->setChecked(each == format_);
        (each == HistoryExport::Format::csv ? csv_ : json_) = segment;
        // The segment being left toggles as well, with `on` false, and must not overwrite the
        // choice. Picking either of these two also withdraws an earlier choice of the storage
        // table.
        connect(segment, &QAbstractButton::toggled, this, [this, each](bool on) {
            if (on) {
                format_ = each;
                storageChosen_ = false;
            }
        });
    }
    formatRow->addWidget(formats_);
    formatRow->addStretch(1);
    column->addLayout(formatRow);

    privateDetails_ = new QCheckBox(translated("Include paths, device and Wi-Fi names"), this);
    privateDetails_->setChecked(true);
    column->addWidget(privateDetails_);
    column->addWidget(SheetParts::text(
        translated("App names and other event metadata remain included. Review the file before "
                   "sharing. History may be incomplete. This is a report, not a backup."),
        Typography::secondary(), Theme::secondaryText, this));

    errorLabel_ = SheetParts::plain(QString(), Typography::body(), this);
    QPalette red = errorLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    errorLabel_->setPalette(red);
    errorLabel_->hide();
    column->addWidget(errorLabel_);

    QHBoxLayout* buttons = SheetParts::commands(*this);
    buttons->addStretch(1);
    cancel_ = SheetParts::button(translated("Cancel"), this);
    export_ = SheetParts::actionButton(translated("Export…"), this);
    export_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(export_);

    connect(cancel_, &QPushButton::clicked, &sheet_, &Sheet::reject);
    connect(export_, &QPushButton::clicked, this, [this] {
        // Runs on by itself; it guards itself against the sheet going.
        QCoro::Task<> saving = save();
    });
    // The lambda reads `saving_` anew whenever it is asked, so its answer turns false for the time
    // of a write.
    new SheetKeys(sheet_, *this, cancel_, export_, [this] { return !saving_; });
    refresh();
}

// May be called repeatedly: each call replaces the history, but the segment is added only the
// first time. A write already running keeps the history it started with, as it holds its own
// share.
void ExportHistoryView::setStorageHistory(std::shared_ptr<const StorageHistory> history) {
    storage_ = std::move(history);
    if (storageCsv_ == nullptr) {
        storageCsv_ = formats_->addSegment(translated("Storage CSV"));
        formats_->setFixedWidth(360);
        connect(storageCsv_, &QAbstractButton::toggled, this, [this](bool on) {
            if (on) {
                // The storage table is a CSV too, so the format is set with the flag; the panel
                // then proposes a .csv name even if JSON was selected before.
                format_ = HistoryExport::Format::csv;
                storageChosen_ = true;
            }
        });
    }
}

// Answers for the two report formats only; for CSV it gives the report's segment, not the storage
// one.
QAbstractButton* ExportHistoryView::formatButton(HistoryExport::Format format) const {
    return format == HistoryExport::Format::csv ? csv_ : json_;
}

void ExportHistoryView::refresh() {
    // While a write runs nothing in the sheet responds.
    setEnabled(!saving_);
    export_->setText(saving_ ? translated("Exporting…") : translated("Export…"));
    // With the panel open only this button is held back, so Cancel still works and the sheet can
    // go during the wait. During a write the button stays disabled although `choosing_` is false,
    // because a disabled parent disables its children.
    export_->setEnabled(!choosing_);
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_ ? QString::fromStdString(*error_) : QString());
}

// Runs in three stretches divided by two waits, first for the panel's answer and then for the
// write. The view may be destroyed during either, so after each wait `self` is tested before any
// member is used.
QCoro::Task<> ExportHistoryView::save() {
    // One export at a time: a second call during either phase ends here without effect.
    if (choosing_ || saving_) {
        co_return;
    }
    // Lives in the coroutine and not in the view, so it can still be read after the view is gone,
    // when it has turned null.
    QPointer<ExportHistoryView> self(this);
    choosing_ = true;
    refresh();
    QCoro::Task<std::optional<std::string>> asking =
        panels_.save(panelRequest(format_, storageChosen_), this);
    const std::optional<std::string> path = co_await asking;
    // The sheet went while the panel was open: the answer belongs to nothing.
    if (!self) {
        co_return;
    }
    // Cleared before the answer is examined, so cancelling the panel enables the button again. An
    // error from an earlier attempt stays visible then, as it is dropped only when a new write
    // begins.
    choosing_ = false;
    if (!path) {
        refresh();
        co_return;
    }
    saving_ = true;
    error_.reset();
    refresh();

    // The worker never touches the view: the checkbox is read here, on the calling side, and the
    // format and path are copied. The shared pointers keep the report and the storage history
    // alive if the sheet closes, and the write then still runs to its end. A null `storage`
    // selects the ordinary report.
    QFuture<std::optional<std::string>> writing = BackgroundWork::run(
        [report = report_, format = format_, includePrivate = privateDetails_->isChecked(),
         storage = storageChosen_ ? storage_ : nullptr, target = *path,
         &files = files_]() -> std::optional<std::string> {
            try {
                Files::writeAtomically(target,
                                       storage ? storageHistoryCsv(*storage, includePrivate)
                                               : report->data(format, includePrivate),
                                       files);
            } catch (const UnsyncedWriteError&) {
                // The complete file is in place; only its survival of a crash is in doubt.
            } catch (...) {
                // Exceptions are turned into text within the worker, so the waiting side tests
                // only one optional: empty means the file is in place, which includes the unsynced
                // case above.
                return describeFailure(std::current_exception());
            }
            return std::nullopt;
        });
    const std::optional<std::string> failure = co_await writing;
    if (!self) {
        co_return;
    }
    saving_ = false;
    if (!failure) {
        // Announced before accept(), which closes the sheet and may take this view with it; no
        // member is used after that call.
        emit saveEnded();
        sheet_.accept();
        co_return;
    }
    // TRANSLATORS: {reason} is why the file could not be written, a sentence of its own.
    error_ = fillIn(translate("Couldn’t save the export. {reason}"), {{"reason", *failure}});
    refresh();
    emit saveEnded();
}

} // namespace kestrune
