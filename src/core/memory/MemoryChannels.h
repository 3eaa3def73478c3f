#pragma once

#include "core/platform/Translate.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// What the memory history knows of its collectors: the person's switches and why a collector
// cannot read on this desktop (absent when it can).
struct MemoryCollectorStates {
    bool launchesOn = true;
    bool filesOn = true;
    bool clipboardOn = false;
    std::optional<std::string> launchesUnavailable;
    std::optional<std::string> recentFilesUnavailable;
    std::optional<std::string> downloadsUnavailable;
    std::optional<std::string> clipboardUnavailable;
    // Why copies come without the application that made them.
    std::optional<std::string> clipboardWithoutApplications;
};

// One channel of the memory history as the person is told of it.
struct MemoryChannelAccount {
    std::string title;
    bool recorded = false;
    // Why nothing is recorded.
    std::optional<std::string> reason;
    // What the desktop leaves out of what is recorded, whether or not it is switched on.
    std::optional<std::string> shortfall;

    friend bool operator==(const MemoryChannelAccount&, const MemoryChannelAccount&) = default;
};

// English, marked for the catalogue: translate them where they are shown.
inline constexpr std::string_view channelRecorded = translatable("Recorded");
inline constexpr std::string_view channelNotRecorded = translatable("Not recorded");
inline constexpr std::string_view channelSwitchedOff =
    translatable("Turned off in Activity History settings.");

// Launches, recent files, downloads and the clipboard, in that order, their titles and the reason
// a switch gives in the user's language. What the desktop does not
// allow is said before a switch that is off: turning it on would not help.
std::vector<MemoryChannelAccount> memoryChannels(const MemoryCollectorStates& states);

} // namespace kestrune
