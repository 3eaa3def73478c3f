/*
 * Compares each folder's size at a start date with its size at the newest measurement and ranks
 * the differences. grewTheMost turns the date into a position in the capture list, then finds each
 * series' start by capture index; totalGrowth sums its result. This needs captures sorted by date,
 * points sorted by capture, and at least one point in each series.
 */
#include "core/storage/StorageGrowth.h"

#include "core/platform/Checked.h"

#include <algorithm>

namespace kestrune {

std::vector<FolderGrowth> grewTheMost(const StorageHistory& history, Date since) {
    std::vector<FolderGrowth> ranked;
    if (history.captures.empty()) {
        return ranked;
    }
    // The newest capture that measured any folder: a capture of the volume alone does not end
    // every folder's series.
    std::uint32_t newest = 0;
    for (const auto& series : history.folders) {
        newest = std::max(newest, series.points.back().capture);
    }
    // Captures are in date order: those up to `limit` lie at or before `since`.
    const auto limit = static_cast<std::uint32_t>(
        std::ranges::upper_bound(history.captures, since, {}, &StorageHistory::Capture::date) -
        history.captures.begin());
    for (const auto& series : history.folders) {
        if (series.points.back().capture != newest) {
            continue;
        }
        // With captures on days 1, 5 and 9 and `since` on day 6, `limit` is 2. A folder with
        // points at captures 0 and 2 starts from the one at 0; a folder with a point only at 2
        // starts there and shows a growth of 0.
        const auto after = std::ranges::lower_bound(series.points, limit, {},
                                                    &StorageHistory::FolderPoint::capture);
        const auto& start = after == series.points.begin() ? *after : *(after - 1);
        FolderGrowth growth{.path = series.path,
                            .before = start.bytes,
                            .now = series.points.back().bytes,
                            .bytes = Checked::sub(series.points.back().bytes, start.bytes)};
        if (start.bytes > 0) {
            growth.percent =
                static_cast<double>(growth.bytes) / static_cast<double>(start.bytes) * 100.0;
        }
        ranked.push_back(std::move(growth));
    }
    std::ranges::sort(ranked, [](const FolderGrowth& a, const FolderGrowth& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
    });
    return ranked;
}

std::optional<std::int64_t> totalGrowth(const StorageHistory& history, Date since) {
    if (history.folders.empty()) {
        return std::nullopt;
    }
    std::int64_t total = 0;
    for (const FolderGrowth& growth : grewTheMost(history, since)) {
        total = Checked::add(total, growth.bytes);
    }
    return total;
}

} // namespace kestrune
