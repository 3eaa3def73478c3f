#pragma once

#include "core/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One local file of the desktop's recent-files list (recently-used.xbel).
struct RecentFileEntry {
    struct Application {
        std::string name;
        std::optional<Date> modified;
        std::int64_t count = 0;

        friend bool operator==(const Application&, const Application&) = default;
    };

    // Absolute, percent-decoded, valid UTF-8.
    std::string path;
    std::optional<Date> added;
    std::optional<Date> modified;
    std::optional<Date> visited;
    std::vector<Application> applications;

    // The newest of the bookmark's stamps and its applications' stamps: when the file was last
    // used.
    std::optional<Date> used() const;

    friend bool operator==(const RecentFileEntry&, const RecentFileEntry&) = default;
};

// The readable bookmarks of a recently-used.xbel document.
struct RecentFilesList {
    // In document order. Only file: URIs on this computer; private entries are left out, and so
    // are paths that are not UTF-8 (a record could not hold them).
    std::vector<RecentFileEntry> entries;
    // Why the document is not well-formed (truncated, half-written, not XML). The bookmarks
    // completed before the fault are kept.
    std::optional<std::string> error;

    static RecentFilesList parse(std::string_view document);
};

// The local path of a file: URI ("file:///a%20b", "file://localhost/a"), percent-decoded; nothing
// for another scheme, another host, a bad or NUL escape, a relative path or a path that is not
// UTF-8.
std::optional<std::string> localPathOfFileURI(std::string_view uri);

} // namespace kestrune
