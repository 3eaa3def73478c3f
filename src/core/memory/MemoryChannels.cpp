/*
 * Turns the collectors' switches and the desktop's limits into the ordered list the person reads,
 * passing each channel through one helper so that the same precedence holds throughout.
 */
#include "core/memory/MemoryChannels.h"

namespace kestrune {

namespace {

MemoryChannelAccount account(std::string title, bool on,
                             const std::optional<std::string>& unavailable,
                             const std::optional<std::string>& shortfall = std::nullopt) {
    MemoryChannelAccount made{std::move(title), false, unavailable, std::nullopt};
    // An `unavailable` reason overrides the switch: with `on` true it still gives recorded false,
    // that reason and no shortfall.
    if (!unavailable) {
        made.recorded = on;
        if (!on) {
            made.reason = translate("Turned off in Activity History settings.");
        }
        made.shortfall = shortfall;
    }
    return made;
}

} // namespace

std::vector<MemoryChannelAccount> memoryChannels(const MemoryCollectorStates& states) {
    // Recent files and downloads share one switch but keep separate unavailable reasons.
    return {
        account(translate("Application launches"), states.launchesOn, states.launchesUnavailable),
        account(translate("Recent files"), states.filesOn, states.recentFilesUnavailable),
        account(translate("Downloads"), states.filesOn, states.downloadsUnavailable),
        account(translate("Clipboard"), states.clipboardOn, states.clipboardUnavailable,
                states.clipboardWithoutApplications),
    };
}

} // namespace kestrune
