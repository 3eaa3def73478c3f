#pragma once

#include "core/activity/SystemActivity.h"
#include "core/journal/Event.h"

#include <string_view>
#include <vector>

namespace kestrune {

// Turns activity records into timeline events. The events are derived again from the records on
// every change and never stored as journal events.
namespace ActivityEventBuilder {

// How far apart (seconds, inclusive, either direction) a network-path change and a Wi-Fi link
// change may lie for the path change to count as a repeat of the link change.
constexpr double duplicateWindow = 5.0;

// The events of the records that belong on the timeline, in the order of `records` (never
// sorted). Dropped: legacy power-off records, and network-path changes that only repeat a Wi-Fi
// link change recorded within duplicateWindow of them.
std::vector<Event> build(const std::vector<SystemActivity>& records);

// The symbol image name drawn for a record.
std::string_view symbol(const SystemActivity& record);

} // namespace ActivityEventBuilder

} // namespace kestrune
