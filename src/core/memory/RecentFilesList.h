#pragma once

#include "core/platform/Date.h"

#include <cstdint>
#include <functional>
#include <memory>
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

    // When the file was last used: the newest of its applications' stamps. The bookmark's own
    // "modified" moves also when the file is only renamed (GLib's move_item), so its stamps
    // count only for a bookmark without an application stamp.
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

// Reads a recently-used.xbel document given in pieces, handing each readable bookmark on as soon
// as it ends: only the bookmark being read is held, whatever the document's size.
class RecentFilesParser {
public:
    explicit RecentFilesParser(std::function<void(RecentFileEntry&&)> each);
    ~RecentFilesParser();
    RecentFilesParser(const RecentFilesParser&) = delete;
    RecentFilesParser& operator=(const RecentFilesParser&) = delete;

    // Reads the next piece; `last` ends the document. False once the document is found not to be
    // well-formed: nothing more is read then.
    bool feed(std::string_view piece, bool last);
    // Why the document is not well-formed, as RecentFilesList::error.
    const std::optional<std::string>& error() const;
    // The bookmarks handed on.
    std::size_t entries() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The local path of a file: URI ("file:///a%20b", "file://localhost/a"), percent-decoded; nothing
// for another scheme, another host, a bad or NUL escape, a relative path or a path that is not
// UTF-8.
std::optional<std::string> localPathOfFileURI(std::string_view uri);

} // namespace kestrune
