/*
 * Supplies the scripted surroundings in which the folder access tests run a real FolderAccess. The
 * world owns in-memory preferences, a folder probe and bookmark operations, and passes them to
 * each FolderAccess it makes. Opening a bookmark asks that same probe, so one scripted failure
 * affects both direct probing and bookmark starts. Grants go into the preferences as JSON before
 * the object is made and can be read back afterwards to compare what was saved with what is held
 * in memory.
 */
#pragma once

#include "app/access/FolderAccess.h"
#include "app/platform/Bookmarks.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "support/MemoryPreferences.h"
#include "support/ScriptedFolderProbe.h"

#include <QCoroTask>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// Bookmark operations whose failures a test chooses: bookmarks are the platform's path bookmarks,
// opening goes through the scripted probe, and every start and stop is recorded. Safe from any
// thread, as the real ones are.
class ScriptedBookmarks {
public:
    // Keeps a reference, so the probe must outlive this object.
    explicit ScriptedBookmarks(const ScriptedFolderProbe& probe) : probe_(probe) {}

    // Affects making a bookmark only. An existing bookmark of the same path still resolves and
    // starts.
    void failCreating(const std::string& path) {
        std::lock_guard lock(mutex_);
        createFailures_.insert(path);
    }
    // Resolving a bookmark of `from` reports `to`, stale.
    void moved(const std::string& from, const std::string& to) {
        std::lock_guard lock(mutex_);
        moves_[from] = to;
    }
    // Returns a copy taken under the lock, and counts attempts: a start that the probe refused is
    // listed too.
    std::vector<std::string> started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    // The returned functions capture this, so the object must stay where it is for as long as a
    // FolderAccess or a capture window may call them.
    BookmarkOperations operations() {
        return {
            .create = [this](const std::string& path) { return create(path); },
            .resolve = [this](const Bytes& bookmark) { return resolve(bookmark); },
            .start =
                [this](const std::string& path) {
                    // Recorded before probing, so attempts that fail or hang are visible. The lock
                    // is released again by then, so a held probe does not block other bookmark
                    // calls.
                    record(started_, path);
                    return probe_.openError(path) == 0;
                },
            .stop = [this](const std::string& path) { record(stopped_, path); },
        };
    }

private:
    Bytes create(const std::string& path) {
        std::lock_guard lock(mutex_);
        if (createFailures_.contains(path)) {
            // The text matters: a failed choice appends it to its message, as in "No bookmark for
            // /b."
            throw Error("No bookmark for " + path + ".");
        }
        return Bookmarks::make(path);
    }
    BookmarkOperations::Resolved resolve(const Bytes& bookmark) {
        auto path = Bookmarks::resolve(bookmark);
        if (!path) {
            throw Error("Not a bookmark.");
        }
        std::lock_guard lock(mutex_);
        // Looked up once, without following chains. With /a moved to /b and /b to /c, a bookmark
        // of /a resolves to /b.
        const auto move = moves_.find(*path);
        if (move == moves_.end()) {
            return {*path, false};
        }
        return {move->second, true};
    }
    void record(std::vector<std::string>& calls, const std::string& path) {
        std::lock_guard lock(mutex_);
        calls.push_back(path);
    }

    const ScriptedFolderProbe& probe_;
    // Guards the failures, moves and records, and is mutable so that the const getters can lock
    // it.
    mutable std::mutex mutex_;
    std::set<std::string> createFailures_;
    std::map<std::string, std::string> moves_;
    std::vector<std::string> started_;
    std::vector<std::string> stopped_;
};

// A grant of path for the purposes, with a path bookmark and an id made from `number`.
inline FolderGrant grantOf(const std::string& path, std::set<FolderPurpose> purposes,
                           int number = 1) {
    Uuid id;
    // Only the last byte carries the number, so grants in one list need different numbers below
    // 256; 257 would give the same id as 1.
    id.bytes[15] = static_cast<std::uint8_t>(number);
    std::set<FolderPurpose> available = purposes;
    // Storage is available even when it is not tracked: a grant made with no purposes has
    // {storage} here and an empty purposes set.
    available.insert(FolderPurpose::storage);
    return {id, purposes, available, path, Bookmarks::make(path)};
}

inline Bytes grantsData(const std::vector<FolderGrant>& grants) {
    return bytesOf(encodeJson(grants));
}

// Everything a FolderAccess under test works on, made before it.
struct FolderAccessWorld {
    MemoryPreferences preferences;
    ScriptedFolderProbe probe;
    // Initialized with a reference to probe, which therefore has to be declared above it.
    ScriptedBookmarks bookmarks{probe};

    // Call it before makeAccess. A FolderAccess made earlier does not show grants written later.
    void storeGrants(const std::vector<FolderGrant>& grants) {
        preferences.setData(FolderAccess::grantsKey, grantsData(grants));
    }
    std::unique_ptr<FolderAccess>
    makeAccess(bool sandboxed = false,
               FolderAccess::FullAccess fullAccess = FolderAccess::FullAccess::none) {
        return std::make_unique<FolderAccess>(preferences, bookmarks.operations(), sandboxed, probe,
                                              fullAccess);
    }
    std::vector<FolderGrant> storedGrants() const {
        // A missing key gives an empty list, so tests that must tell "nothing written" from "an
        // empty list written" look at the preferences directly.
        const auto data = preferences.data(FolderAccess::grantsKey);
        if (!data) {
            return {};
        }
        // The view points into data, which stays alive until decoding is done. Unreadable contents
        // throw instead of passing for an empty list.
        return decodeJson<std::vector<FolderGrant>>(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    }
};

// Keeps order and duplicates, so comparing paths also checks the order of the grants.
inline std::vector<std::string> pathsOf(const std::vector<FolderGrant>& grants) {
    std::vector<std::string> paths;
    for (const FolderGrant& grant : grants) {
        paths.push_back(grant.path);
    }
    return paths;
}

} // namespace kestrune
