#pragma once

#include "core/memory/IndexedFileObservation.h"
#include "core/memory/RecentFilesList.h"
#include "core/platform/Date.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Where the recent files and downloads are read from.
struct RecentFileSources {
    // The desktop's recent-files list, $XDG_DATA_HOME/recently-used.xbel.
    std::string listPath;
    // The XDG download folder; only its top level is read.
    std::string downloadsFolder;
    std::string mountInfoPath = "/proc/self/mountinfo";
};

// Which files match: those used, changed or added at or after the cutoff, anywhere or inside the
// included folders.
struct RecentFileQuery {
    Date cutoff;
    bool allFiles = true;
    std::vector<std::string> folders;

    bool includes(std::string_view path) const;
};

struct RecentFileMatches {
    // Newest activity first (the newest of used, modified and added), at most maxMatches.
    std::vector<IndexedFileObservation> observations;
    // Every match, before the cap.
    std::size_t count = 0;
    // The list exists but could not be read, or is not a list and names no file.
    bool listUnavailable = false;
};

// Reads the recent-files list and the download folder into file observations: dates and size
// from statx, download origins from extended attributes. Never opens a file other than the list,
// and never touches a file on a network file system (a hung server must not hang the read). The
// list is read in pieces and only the newest matches are held, so a list of any length costs
// little memory. Blocks on the file system: call it off the main thread.
class RecentFileScan {
public:
    static constexpr std::size_t maxMatches = 2000;
    // Longer lists are not read.
    static constexpr std::size_t maxListBytes = 64 * 1024 * 1024;

    // Ends early, with what it has, once `stop` is set.
    static RecentFileMatches read(const RecentFileSources& sources, const RecentFileQuery& query,
                                  const std::atomic<bool>& stop);
    // The conversion of a list already parsed; `mounts` is a mountinfo text.
    static RecentFileMatches collect(const RecentFilesList& list, const RecentFileSources& sources,
                                     std::string_view mounts, const RecentFileQuery& query,
                                     const std::atomic<bool>& stop);

    // Paths that are never recorded: hidden files and folders, where applications keep their
    // own data, and the partial files of downloads under way.
    static bool skipped(std::string_view path);
    // The newest of the used, modified and added dates: the order of the cap.
    static std::optional<Date> latestActivity(const IndexedFileObservation& observation);
    // A URL without the user name and password of its authority; any other text unchanged.
    static std::string withoutCredentials(std::string_view url);
};

} // namespace kestrune
