#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Where the application keeps its data, decided by the build's identifier: test builds of the
// first run and the beta build keep theirs apart from the release's.
struct AppDataLocation {
    // The identifier of the release build, also used when the build names none.
    static constexpr std::string_view fallbackIdentifier = "org.kestrune.Kestrune";
    static constexpr std::string_view betaIdentifier = "org.kestrune.Kestrune.beta";
    // Every first-run test build's identifier begins with this.
    static constexpr std::string_view firstRunPrefix = "org.kestrune.Kestrune.firstrun.";

    std::string identifier;

    // The identifier this build was made with.
    static const AppDataLocation& current();

    bool isFirstRunBuild() const;
    bool isBetaBuild() const;
    // "Kestrune First Run/<identifier>" (two levels), "Kestrune Beta" or "Kestrune".
    std::string directoryName() const;
    // The data folder below `dataHome`.
    std::string dataFolder(std::string_view dataHome) const;
    // "Wendle/journal.json" in the folder that contains the data folder.
    std::string legacyJournal(std::string_view dataHome) const;
};

// Where the user's data files go, from the process environment: $XDG_DATA_HOME when it is an
// absolute path, else ".local/share" in the home folder ($HOME when set and absolute, else the
// account's entry). Nothing when there is no home folder either: the caller must not guess one.
struct DataHomeSources {
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    std::optional<std::string> accountHome;

    static DataHomeSources current();
    std::optional<std::string> dataHome() const;
};

} // namespace kestrune
