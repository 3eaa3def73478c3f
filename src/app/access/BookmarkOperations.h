#pragma once

#include "core/platform/Bytes.h"

#include <functional>
#include <string>

namespace kestrune {

class FolderProbe;

// How FolderAccess remembers a folder and opens it. All four may be called from any thread;
// `start` may block on the file system, so FolderAccess calls it off the main thread.
struct BookmarkOperations {
    struct Resolved {
        std::string path;
        // The bookmark should be made again.
        bool stale = false;
    };

    // Makes a bookmark of a folder; throws an Error whose text is shown to the user.
    std::function<Bytes(const std::string& path)> create;
    // Turns a bookmark back into its folder; throws when it no longer resolves.
    std::function<Resolved(const Bytes& bookmark)> resolve;
    // Opens access to the folder; false when it cannot be opened now.
    std::function<bool(const std::string& path)> start;
    // Closes what start opened.
    std::function<void(const std::string& path)> stop;

    // For an application outside a sandbox, the only kind on Linux: the bookmark is the path,
    // never stale; `start` only tests that the folder opens for listing and `stop` does nothing.
    static BookmarkOperations direct(const FolderProbe& probe);
};

} // namespace kestrune
