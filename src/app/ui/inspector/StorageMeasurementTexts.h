#pragma once

#include "core/capture/StorageMeasurement.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The summary line of a list of measurements: the known total plus `extraBytes`, then how many
// of the records have a size: "2.5 GB · 3 of 4 measured"; the total alone without records.
std::string storageSummary(const StorageMeasurementReport& report, std::int64_t extraBytes);
// The dated line of one record, absent without a measurement time: "Measured <date>", with
// " · Refresh pending" when the size no longer matches what was observed.
std::optional<std::string> measuredLine(const StorageMeasurementRecord& record);

} // namespace kestrune
