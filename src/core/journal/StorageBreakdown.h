#pragma once

#include "core/journal/FolderSize.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// One child folder's share of a folder's size change.
struct StorageContribution {
    // A key of the folders' breakdowns.
    std::string name;
    // 0 when the child is not listed in the earlier breakdown.
    std::int64_t before = 0;
    // 0 when the child is not listed in the later breakdown.
    std::int64_t after = 0;

    // after − before, saturating at the int64 limits.
    std::int64_t delta() const;
    const std::string& id() const { return name; }

    friend bool operator==(const StorageContribution&, const StorageContribution&) = default;
};

// How the children of a folder explain the change of its total between two measurements. Not
// persisted.
struct StorageBreakdown {
    // The changed children, largest change first.
    std::vector<StorageContribution> contributions;
    // The part of the total change that the listed contributions do not account for.
    std::int64_t otherDelta = 0;
    // False when one side has a size but no child breakdown, so nothing can be explained.
    bool isAvailable = false;

    // Lists at most `limit` changed children (none for a limit of 0 or less), ordered by the
    // magnitude of their change, descending, equal magnitudes by name in ascending text order.
    // Unchanged children are left out. All arithmetic saturates, so sizes from an edited journal
    // cannot overflow it. Pure.
    static StorageBreakdown make(const FolderSize& before, const FolderSize& after,
                                 std::int64_t limit);

    friend bool operator==(const StorageBreakdown&, const StorageBreakdown&) = default;
};

} // namespace kestrune
