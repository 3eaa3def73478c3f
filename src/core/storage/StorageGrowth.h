#pragma once

#include "core/storage/StorageHistory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// How much one folder grew since a date.
struct FolderGrowth {
    std::string path;
    // The size at the start: the last point at or before the date, else the folder's first
    // point after it (a folder that appeared since counts from its first measurement).
    std::int64_t before = 0;
    // The size at the newest capture.
    std::int64_t now = 0;
    // now − before (saturating).
    std::int64_t bytes = 0;
    // The growth in percent of `before`; absent when that was zero.
    std::optional<double> percent;
    friend bool operator==(const FolderGrowth&, const FolderGrowth&) = default;
};

// The folders measured at the newest capture, ranked by growth since `since`: the most grown
// first, those that shrank at the end; equal growths by path.
std::vector<FolderGrowth> grewTheMost(const StorageHistory& history, Date since);

// The growth of all folders measured at the newest capture together since `since`; none without
// a capture.
std::optional<std::int64_t> totalGrowth(const StorageHistory& history, Date since);

} // namespace kestrune
