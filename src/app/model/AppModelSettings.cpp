/*
 * Applies the user's view and capture settings to the model and prepares the export of the shown
 * events. A setter typically assigns the member, which also signals the change, then stores the
 * preference and rebuilds the presentation if the shown events depend on it. The search text and
 * the snapshot view mode are not stored as preferences here. An export is copied in the background
 * and published only if exportGeneration_ is still the number it began with.
 */
#include "app/model/AppModel.h"

#include "app/platform/BackgroundRelease.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Preferences.h"
#include "core/history/HistoryTimeWindow.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace kestrune {

namespace {

// Keeps a custom window between one day and a year: 0 becomes 1, 400 becomes 365, 30 stays.
std::int64_t clampedDays(std::int64_t days) {
    return std::clamp<std::int64_t>(days, 1, 365);
}

std::int64_t clampedTextSize(std::int64_t size) {
    return std::clamp(size, AppModel::minimumListingTextSize, AppModel::maximumListingTextSize);
}

} // namespace

void AppModel::setRange(std::string range) {
    // An unchanged range ends here, so the selection survives choosing the same range again.
    if (!assign(range_, std::move(range), &AppModel::rangeChanged)) {
        return;
    }
    preferences_.set(timeWindowKey, {range_});
    setSelected(std::nullopt);
    refreshPresentation();
}

void AppModel::setCustomWindowDays(std::int64_t days) {
    // The value is assigned even when out of bounds, so that its replacement is a change too. With
    // 365 held, an entry of 400 is assigned and then put back to 365; clamping first would leave
    // the member untouched and signal nothing. The second run is within bounds, so the recursion
    // ends there.
    assign(customWindowDays_, days, &AppModel::customWindowDaysChanged);
    // A value out of bounds is replaced, and the replacement's own run stores it.
    if (clampedDays(days) != days) {
        setCustomWindowDays(clampedDays(days));
        return;
    }
    preferences_.set(customWindowDaysKey, {days});
    // The number of days affects the shown events only while the custom range is chosen; otherwise
    // it is just stored for later.
    if (range_ == toRaw(HistoryTimeWindow::custom)) {
        setSelected(std::nullopt);
        refreshPresentation();
    }
}

void AppModel::setListingTextSize(std::int64_t size) {
    assign(listingTextSize_, size, &AppModel::listingTextSizeChanged);
    if (clampedTextSize(size) != size) {
        setListingTextSize(clampedTextSize(size));
        return;
    }
    // The windows read the size directly; the presentation stays.
    preferences_.set(listingTextSizeKey, {size});
}

void AppModel::changeListingTextSize(std::int64_t step) {
    // Clamped before the call, so a step past a limit assigns the limit itself and no
    // out-of-bounds size is signalled in between.
    setListingTextSize(clampedTextSize(listingTextSize_ + step));
}

void AppModel::setSearch(std::string search) {
    if (assign(search_, std::move(search), &AppModel::searchChanged)) {
        refreshPresentation();
    }
}

void AppModel::setSnapshotViewMode(SnapshotViewMode mode) {
    const bool changed = assign(snapshotViewMode_, mode, &AppModel::snapshotViewModeChanged);
    // Remembered for the open baseline even when the mode is unchanged: the same mode may have
    // been set under another baseline, and this one would have no entry of its own.
    if (activeBaselineID_) {
        snapshotModes_[*activeBaselineID_] = mode;
    }
    if (changed) {
        setSelected(std::nullopt);
        refreshPresentation();
    }
}

Date AppModel::timeWindowCutoff(Date date) const {
    // A range text that matches no known window falls back to the whole history rather than hiding
    // events.
    const HistoryTimeWindow window =
        fromRaw<HistoryTimeWindow>(range_).value_or(HistoryTimeWindow::all);
    return cutoff(window, date, customWindowDays_);
}

// Pairs each window's raw value, the form setRange takes, with its translated title. The custom
// title contains the current number of days, such as "Custom: 1 day" or "Custom: 14 days", so the
// list has to be built again when that number changes.
std::vector<TimeWindowOption> AppModel::timeWindowOptions() const {
    std::vector<TimeWindowOption> options;
    for (HistoryTimeWindow window : allHistoryTimeWindows) {
        std::string title;
        switch (window) {
        case HistoryTimeWindow::day:
            title = translate("24 hours");
            break;
        case HistoryTimeWindow::threeDays:
            title = translate("3 days");
            break;
        case HistoryTimeWindow::week:
            title = translate("7 days");
            break;
        case HistoryTimeWindow::month:
            title = translate("30 days");
            break;
        case HistoryTimeWindow::custom:
            // TRANSLATORS: a history period the user chose; {count} is its number of days.
            title = fillIn(translatePlural("Custom: {count} day", "Custom: {count} days",
                                           static_cast<unsigned long long>(customWindowDays_)),
                           {{"count", std::to_string(customWindowDays_)}});
            break;
        case HistoryTimeWindow::all:
            title = translate("All history");
            break;
        }
        options.push_back({std::string(toRaw(window)), std::move(title)});
    }
    return options;
}

QCoro::Task<> AppModel::beginExport() {
    // Nothing is exported while a comparison is running, without shown events, or while an earlier
    // export is still being copied.
    if (isComparing_ || presentation().events.empty() || isPreparingExport_) {
        co_return;
    }
    QPointer<AppModel> self(this);
    isPreparingExport_ = true;
    const std::uint64_t generation = ++exportGeneration_;
    // The shown events are copied from where the history stores them, which the work keeps
    // alive: a copy of tens of thousands of events would hold the main thread for a second.
    QFuture<std::shared_ptr<const HistoryExport>> preparing = BackgroundWork::run(
        [sources = presentation().events, storage = historyStorage(),
         mode = std::string(
             toRaw(isStateComparison() ? SnapshotViewMode::states : SnapshotViewMode::timeline)),
         exportedAt = clock_.now()]() mutable {
            HistoryExport report{.mode = std::move(mode), .exportedAt = exportedAt};
            report.events.reserve(sources.size());
            for (const Event* event : sources) {
                report.events.push_back(*event);
            }
            return BackgroundRelease::shared(std::move(report));
        });
    std::shared_ptr<const HistoryExport> report = co_await preparing;
    if (!self) {
        co_return;
    }
    // Cleared before the generation is checked, so an export whose report is dropped does not
    // block the next one.
    isPreparingExport_ = false;
    // clearExportReport raises the number as well: an export begun as 3 and cleared during the
    // copy finds 4, and its report is not shown.
    if (exportGeneration_ == generation) {
        setExportReport(std::move(report));
    }
}

void AppModel::clearExportReport() {
    ++exportGeneration_;
    setExportReport(nullptr);
}

void AppModel::setExportReport(std::shared_ptr<const HistoryExport> report) {
    // A new request always counts as a change: it carries its own time.
    if (!report && !exportReport_) {
        return;
    }
    exportReport_ = std::move(report);
    emit exportReportChanged();
}

void AppModel::setCaptureSchedule(CaptureSchedule schedule) {
    assign(captureSchedule_, schedule, &AppModel::captureScheduleChanged);
    preferences_.set(captureScheduleKey, {std::string(toRaw(schedule))});
}

std::optional<Date> AppModel::nextAutomaticCapture() const {
    const Snapshot* newest = latest();
    // Without any snapshot there is no moment to count from, so the result is empty, as it is for
    // the manual schedule.
    return nextCapture(captureSchedule_, newest ? std::optional(newest->timestamp) : std::nullopt);
}

} // namespace kestrune
