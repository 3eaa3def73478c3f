#pragma once

#include "app/memory/MemoryHistoryService.h"
#include "core/memory/ClipboardOffer.h"

#include <optional>
#include <string>

namespace kestrune {

// The record the memory history makes of an offer under the default exclusions.
inline std::optional<MemoryRecord> recordedByDefault(const ClipboardOffer& offer,
                                                     bool unidentified = false) {
    const std::string list = MemoryHistoryService::defaultExcludedApps();
    ClipboardRecording::RecordingRules rules;
    rules.excluded = [&list](const std::string& id) {
        return MemoryHistoryService::excludes(list, id);
    };
    rules.unidentified = unidentified;
    return ClipboardRecording::record(offer, Date(0), rules);
}

} // namespace kestrune
