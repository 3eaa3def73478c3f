#pragma once

#include "app/ui/storage/StorageChartGeometry.h"
#include "core/storage/StorageHistory.h"

#include <string>
#include <string_view>
#include <vector>

// The series the storage chart draws, taken out of the storage history.
namespace kestrune::StorageChart {

// A folder's sizes, in date order; none for a path without a series.
std::vector<Point> folderPoints(const StorageHistory& history, std::string_view path);

// A volume's free space, in date order.
std::vector<Point> freeSpacePoints(const StorageHistory& history, std::string_view identity);

// The volume whose free space the Storage view charts: the one measured last.
const StorageHistory::VolumeSeries* newestVolume(const StorageHistory& history);

} // namespace kestrune::StorageChart
