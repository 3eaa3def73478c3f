#pragma once

#include "core/storage/StorageHistory.h"

#include <string>

namespace kestrune {

// The storage history as a CSV table to share: a header and one row per folder point ("Date
// (UTC)", "Path", "Bytes"), a blank line, then a header and one row per volume point ("Date
// (UTC)", "Volume", "Free Bytes", "Total Bytes"; an unknown total empty). Series in the history's
// order, each oldest first; dates in ISO 8601, lines ending in CRLF, every cell through
// appendCsvCell. Without private details, paths and volume names read "[Excluded]".
std::string storageHistoryCsv(const StorageHistory& history, bool includePrivateDetails);

} // namespace kestrune
