/*
 * Compares each new inventory of volumes, displays and thermal state with the stored one and emits
 * records for the differences. Additions and removals come from keys found on one side only,
 * reconfigurations from keys on both sides whose display facts differ. The thermal step also
 * tracks when elevated pressure began. The new inventory replaces the stored one only after the
 * comparisons are done.
 */
#include "core/activity/EnvironmentHistory.h"

#include "core/platform/Text.h"

#include <algorithm>

namespace kestrune {

namespace {

using Inventory = EnvironmentHistory::Inventory;
using Kind = SystemActivity::Kind;

bool isElevated(const std::string& state) {
    return state == "serious" || state == "critical";
}

// Ascending text order; keys that differ only in normalisation keep their byte order.
void sortAsText(std::vector<std::string>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return Text::codePointLess(a, b);
    });
}

SystemActivity record(Kind kind, Date time, EnvironmentActivity activity) {
    auto record = SystemActivity::make(Uuid::random(), time, kind);
    record.environmentActivity = std::move(activity);
    return record;
}

// Entries whose key lies in only one of the two inventories: appeared (the new entry) or
// disappeared (the stored one). Nothing on the first inventory.
void appendAppearances(const std::optional<Inventory>& stored, const Inventory& current, Kind kind,
                       Date time, std::vector<SystemActivity>& records) {
    if (!stored) {
        return;
    }
    // Keys from both sides go into one list before sorting, so removals and additions come out
    // mixed in key order rather than as two blocks.
    std::vector<std::string> keys;
    for (const auto& [key, entry] : *stored) {
        if (!current.contains(key)) {
            keys.push_back(key);
        }
    }
    for (const auto& [key, entry] : current) {
        if (!stored->contains(key)) {
            keys.push_back(key);
        }
    }
    sortAsText(keys);
    for (const auto& key : keys) {
        const auto found = current.find(key);
        const bool appeared = found != current.end();
        // A vanished entry survives only in the stored inventory. Each key came from one of the
        // two maps, so the lookup with at() cannot fail.
        EnvironmentActivity activity = appeared ? found->second : stored->at(key);
        activity.connected = appeared;
        records.push_back(record(kind, time, std::move(activity)));
    }
}

// Handles displays present before and after. Walking the stored keys is enough, since a key that
// is only in the new inventory has no earlier facts to compare and is covered by
// appendAppearances.
void appendReconfigurations(const std::optional<Inventory>& stored, const Inventory& current,
                            Date time, std::vector<SystemActivity>& records) {
    if (!stored) {
        return;
    }
    std::vector<std::string> keys;
    for (const auto& [key, entry] : *stored) {
        keys.push_back(key);
    }
    sortAsText(keys);
    for (const auto& key : keys) {
        const auto found = current.find(key);
        if (found == current.end()) {
            continue;
        }
        const auto& before = stored->at(key).display;
        const auto& after = found->second.display;
        // Without facts on both sides there is nothing to compare, so no record is made.
        if (!before || !after || *before == *after) {
            continue;
        }
        // The copy already carries the new facts in its display field. Clearing connected marks
        // the record as neither an appearance nor a removal.
        EnvironmentActivity activity = found->second;
        activity.connected.reset();
        activity.previousDisplay = before;
        records.push_back(record(Kind::displayChanged, time, std::move(activity)));
    }
}

} // namespace

void EnvironmentHistory::reset() {
    volumes_.reset();
    displays_.reset();
    thermal_.reset();
    elevatedSince_.reset();
}

std::vector<SystemActivity> EnvironmentHistory::receive(const Inventory& volumes,
                                                        const Inventory& displays,
                                                        const std::string& thermal, Date time) {
    std::vector<SystemActivity> records;
    appendAppearances(volumes_, volumes, Kind::volumeChanged, time, records);
    appendAppearances(displays_, displays, Kind::displayChanged, time, records);
    appendReconfigurations(displays_, displays, time, records);

    // At least one side must be elevated. Nominal to fair is ignored; fair to serious, serious to
    // critical and critical to nominal are recorded.
    if (thermal_ && *thermal_ != thermal && (isElevated(*thermal_) || isElevated(thermal))) {
        auto activity = EnvironmentActivity::make("Mac");
        activity.previousState = thermal_;
        activity.state = thermal;
        // Must be read before the update below. With fair to serious at 10:00, the record has no
        // start and 10:00 is then stored; critical at 10:05 and fair at 10:20 both carry 10:00,
        // after which it is cleared.
        activity.elevatedSince = elevatedSince_;
        records.push_back(record(Kind::thermalChanged, time, std::move(activity)));
    }

    // A move between serious and critical matches neither branch, so the start of the period is
    // kept.
    if (!isElevated(thermal)) {
        elevatedSince_.reset();
    } else if (thermal_ && !isElevated(*thermal_)) {
        elevatedSince_ = time;
    }

    // Stored last, because the steps above still need the previous values.
    volumes_ = volumes;
    displays_ = displays;
    thermal_ = thermal;
    return records;
}

} // namespace kestrune
