/*
 * Builds the folder lists for a capture by choosing, separately for applications and background
 * items, between the caller's list and built-in defaults.
 */
#include "core/capture/ObservationOptions.h"

#include "core/platform/Paths.h"

namespace kestrune {

ObservationOptions
ObservationOptions::make(std::optional<std::vector<std::string>> applicationRoots,
                         std::optional<std::vector<BackgroundRoot>> backgroundRoots,
                         std::vector<std::string> storageRoots) {
    // Read once, so both default lists name the same home folder.
    const std::string home = Paths::home();
    ObservationOptions options;
    // The test is for presence, not content: an engaged but empty optional gives no folders
    // instead of the defaults.
    options.applicationRoots =
        applicationRoots
            ? std::move(*applicationRoots)
            : std::vector<std::string>{"/Applications", Paths::appending(home, "Applications")};
    options.backgroundRoots =
        backgroundRoots
            ? std::move(*backgroundRoots)
            : std::vector<BackgroundRoot>{
                  {Paths::appending(home, "Library/LaunchAgents"), BackgroundItem::Kind::agent},
                  {"/Library/LaunchAgents", BackgroundItem::Kind::agent},
                  {"/Library/LaunchDaemons", BackgroundItem::Kind::daemon},
              };
    // This list has no default, so an empty one stays empty.
    options.storageRoots = std::move(storageRoots);
    return options;
}

} // namespace kestrune
