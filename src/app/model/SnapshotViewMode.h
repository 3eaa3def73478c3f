#pragma once

#include "core/platform/RawEnum.h"

#include <string_view>
#include <utility>

namespace kestrune {

// How a saved snapshot is shown: the events since it, or its comparison with the latest state.
enum class SnapshotViewMode { timeline, states };

template <> struct RawValues<SnapshotViewMode> {
    static constexpr std::pair<SnapshotViewMode, std::string_view> table[] = {
        {SnapshotViewMode::timeline, "Timeline"},
        {SnapshotViewMode::states, "Compare States"},
    };
};

} // namespace kestrune
