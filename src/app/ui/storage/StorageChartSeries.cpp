/*
 * Resolves each series point's capture index through history.captures to get its date, and pairs
 * that with the bytes to plot. An unknown path or identity yields an empty vector, and points keep
 * the order of the series.
 */
#include "app/ui/storage/StorageChartSeries.h"

namespace kestrune::StorageChart {

std::vector<Point> folderPoints(const StorageHistory& history, std::string_view path) {
    std::vector<Point> points;
    if (const auto* series = history.folder(path)) {
        points.reserve(series->points.size());
        for (const auto& point : series->points) {
            points.push_back({history.captures[point.capture].date, point.bytes});
        }
    }
    return points;
}

std::vector<Point> freeSpacePoints(const StorageHistory& history, std::string_view identity) {
    std::vector<Point> points;
    if (const auto* series = history.volume(identity)) {
        points.reserve(series->points.size());
        for (const auto& point : series->points) {
            points.push_back({history.captures[point.capture].date, point.freeBytes});
        }
    }
    return points;
}

const StorageHistory::VolumeSeries* newestVolume(const StorageHistory& history) {
    const StorageHistory::VolumeSeries* newest = nullptr;
    for (const auto& series : history.volumes) {
        // Needs at least one point in each series. On a tie the earlier series stays: last
        // captures 4, 7, 7 pick the second. Without volumes the result is null.
        if (!newest || series.points.back().capture > newest->points.back().capture) {
            newest = &series;
        }
    }
    return newest;
}

} // namespace kestrune::StorageChart
