/*
 * Compares each Low Power Mode reading with the previous one and makes a record when it changed.
 */
#include "core/activity/LowPowerModeHistory.h"

namespace kestrune {

std::optional<SystemActivity> LowPowerModeHistory::receive(bool enabled, Date time) {
    // Stores the new reading and hands back the old one, so the early return below still updates
    // the state.
    const std::optional<bool> previous = std::exchange(previous_, enabled);
    if (!previous || *previous == enabled) {
        return std::nullopt;
    }
    auto record =
        SystemActivity::make(Uuid::random(), time, SystemActivity::Kind::lowPowerModeChanged);
    record.lowPowerModeEnabled = enabled;
    return record;
}

} // namespace kestrune
