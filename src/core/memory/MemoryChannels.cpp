#include "core/memory/MemoryChannels.h"

namespace kestrune {

namespace {

MemoryChannelAccount account(std::string title, bool on,
                             const std::optional<std::string>& unavailable,
                             const std::optional<std::string>& shortfall = std::nullopt) {
    MemoryChannelAccount made{std::move(title), false, unavailable, std::nullopt};
    if (!unavailable) {
        made.recorded = on;
        if (!on) {
            made.reason = std::string(channelSwitchedOff);
        }
        made.shortfall = shortfall;
    }
    return made;
}

} // namespace

std::vector<MemoryChannelAccount> memoryChannels(const MemoryCollectorStates& states) {
    return {
        account("Application launches", states.launchesOn, states.launchesUnavailable),
        account("Recent files", states.filesOn, states.recentFilesUnavailable),
        account("Downloads", states.filesOn, states.downloadsUnavailable),
        account("Clipboard", states.clipboardOn, states.clipboardUnavailable,
                states.clipboardWithoutApplications),
    };
}

} // namespace kestrune
