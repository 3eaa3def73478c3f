#pragma once

#include "core/platform/RawEnum.h"

#include <string_view>
#include <utility>

namespace kestrune {

// Whether the application records anything. Stored under "recordingMode".
enum class RecordingMode { recording, paused };

template <> struct RawValues<RecordingMode> {
    static constexpr std::pair<RecordingMode, std::string_view> table[] = {
        {RecordingMode::recording, "recording"},
        {RecordingMode::paused, "paused"},
    };
};

} // namespace kestrune
