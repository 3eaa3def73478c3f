/*
 * Opens the granted folders for one capture and closes them again afterwards. beginCapture()
 * copies the grants, openGrants() resolves and opens them on a capture thread, and the coroutine
 * then turns each result into roots to observe, a status or an issue text. A folder that fails
 * costs the capture that folder, not the whole run. The resulting object carries the opened paths
 * together with the function that closes them. After the wait the FolderAccess may be gone, so its
 * members are touched only behind a check of self.
 */
#include "app/access/FolderCaptureAccess.h"

#include "app/access/FolderAccess.h"
#include "app/platform/BackgroundWork.h"
#include "core/capture/CaptureTexts.h"
#include "core/capture/FolderWalks.h"
#include "core/platform/Paths.h"
#include "core/platform/ShortTime.h"

#include <QCoroFuture>
#include <QPointer>

namespace kestrune {

FolderCaptureAccess::FolderCaptureAccess(ObservationOptions options,
                                         std::vector<std::string> issues,
                                         std::vector<std::string> openedPaths,
                                         std::function<void(const std::string&)> stop)
    : options_(std::move(options)), issues_(std::move(issues)),
      openedPaths_(std::move(openedPaths)), stop_(std::move(stop)) {}

// The list is emptied before the first stop_ call, so a second call, even one made from within
// stop_, finds nothing to close. The explicit clear() matters because a moved-from vector has no
// guaranteed content.
void FolderCaptureAccess::finish() {
    const std::vector<std::string> opened = std::move(openedPaths_);
    openedPaths_.clear();
    for (const std::string& path : opened) {
        stop_(path);
    }
}

namespace {

// What opening one grant gave, worked out off the main thread.
struct GrantOpening {
    // unresolved means the bookmark led to no path, unavailable that the opening threw or returned
    // false, skipped that no purpose was left to open the folder for.
    enum class Outcome { skipped, unresolved, unavailable, notAnswering, opened };

    Outcome outcome = Outcome::skipped;
    // notAnswering: when the opening still in flight began.
    Date since;
    std::set<FolderPurpose> purposes;
    std::string resolvedPath;
    // A stale bookmark: the renewed one, or nothing when renewing it failed.
    bool stale = false;
    std::optional<Bytes> renewedBookmark;
};

// Whether the folder opens, on a walk of its own: a folder on a mount that never answers holds
// only that walk, and is named as not answering.
GrantOpening::Outcome openFolder(const std::string& path, const BookmarkOperations& operations,
                                 FolderWalks& openings, Date& since) {
    FolderWalks::Walked<bool> opened;
    try {
        // The walk may outlast this call when the folder does not answer, so the lambda owns
        // copies of the start function and the path and refers to nothing in this frame.
        opened = openings.walk<bool>(
            path, FolderCaptureAccess::openingSeconds,
            [start = operations.start, path](std::stop_token) { return start(path); });
    } catch (const std::exception&) {
        return GrantOpening::Outcome::unavailable;
    }
    if (opened.notAnsweringSince) {
        since = *opened.notAnsweringSince;
        return GrantOpening::Outcome::notAnswering;
    }
    return opened.result.value_or(false) ? GrantOpening::Outcome::opened
                                         : GrantOpening::Outcome::unavailable;
}

std::vector<GrantOpening> openGrants(const std::vector<FolderGrant>& grants,
                                     const BookmarkOperations& operations, bool measureStorage,
                                     FolderWalks& walks) {
    std::vector<GrantOpening> openings;
    for (const FolderGrant& grant : grants) {
        // Added before any check so that even a skipped grant has an entry: beginCapture() pairs
        // grants and openings by index. The reference holds only until the next emplace_back.
        GrantOpening& opening = openings.emplace_back();
        opening.purposes = grant.purposes;
        // With storage off, a grant for applications and storage is still opened for applications,
        // while one for storage alone ends up empty and stays skipped, its bookmark not even
        // resolved.
        if (!measureStorage) {
            opening.purposes.erase(FolderPurpose::storage);
        }
        if (opening.purposes.empty()) {
            continue;
        }
        BookmarkOperations::Resolved resolved;
        try {
            resolved = operations.resolve(grant.bookmark);
        } catch (const std::exception&) {
            opening.outcome = GrantOpening::Outcome::unresolved;
            continue;
        }
        opening.resolvedPath = resolved.path;
        opening.outcome = openFolder(resolved.path, operations, walks, opening.since);
        if (opening.outcome != GrantOpening::Outcome::opened) {
            continue;
        }
        opening.stale = resolved.stale;
        // Renewal comes after the opening, so it runs only for a folder that did open. If create()
        // throws, stale stays true with no bookmark, which beginCapture() reports.
        if (resolved.stale) {
            try {
                opening.renewedBookmark = operations.create(resolved.path);
            } catch (const std::exception&) {
            }
        }
    }
    return openings;
}

std::string restoreFailure(const std::string& path) {
    return fillIn(CaptureTexts::folderNotRestored, {{"path", path}});
}

} // namespace

QCoro::Task<std::unique_ptr<FolderCaptureAccess>> FolderAccess::beginCapture(bool measureStorage) {
    QPointer<FolderAccess> self(this);
    // Copies for the whole coroutine: grants_ can change during the wait, and operations is still
    // needed for the result when this object is gone. The generation tells later whether walked is
    // still the current list.
    const std::vector<FolderGrant> walked = grants_;
    const std::uint64_t generation = grantsGeneration_;
    const BookmarkOperations operations = operations_;
    // Opening a folder can hang on a dead mount, so all of them are opened away from the window,
    // on the captures' own threads.
    QFuture<std::vector<GrantOpening>> opening =
        BackgroundWork::runCapture([walked, operations, measureStorage, openings = openings_] {
            return openGrants(walked, operations, measureStorage, *openings);
        });
    const std::vector<GrantOpening> openings = co_await opening;

    std::vector<FolderGrant> renewed = walked;
    bool grantsRenewed = false;
    std::vector<std::string> issues;
    std::vector<std::string> opened;
    ObservationOptions options;
    for (std::size_t index = 0; index < walked.size(); ++index) {
        const FolderGrant& grant = walked[index];
        const GrantOpening& opening = openings[index];
        // Inside this switch, continue goes on to the next grant, and break alone reaches the
        // shared code for an opened folder below.
        switch (opening.outcome) {
        case GrantOpening::Outcome::skipped:
            continue;
        case GrantOpening::Outcome::unresolved:
            issues.push_back(restoreFailure(grant.path));
            continue;
        case GrantOpening::Outcome::unavailable:
            if (self) {
                setStatus(grant.path, AccessStatus::unavailable);
            }
            issues.push_back(fillIn(CaptureTexts::folderUnavailable, {{"path", grant.path}}));
            continue;
        case GrantOpening::Outcome::notAnswering:
            if (self) {
                setStatus(grant.path, AccessStatus::unavailable);
            }
            issues.push_back(
                fillIn(CaptureTexts::folderNotAnswering,
                       {{"path", grant.path}, {"time", shortTimeText(opening.since)}}));
            continue;
        case GrantOpening::Outcome::opened:
            break;
        }
        if (self) {
            setStatus(grant.path, AccessStatus::readable);
            removeAccessFailure(grant.path);
        }
        // Noted before the stale check, which may skip the rest: a folder whose renewal failed
        // gives no roots but is open and must still be closed by finish().
        opened.push_back(opening.resolvedPath);
        if (opening.stale) {
            if (!opening.renewedBookmark) {
                issues.push_back(restoreFailure(grant.path));
                continue;
            }
            renewed[index].bookmark = *opening.renewedBookmark;
            renewed[index].path = Paths::standardized(opening.resolvedPath);
            grantsRenewed = true;
        }
        // The place the bookmark leads to now, which can differ from the stored grant.path used
        // for statuses and texts.
        const std::string& root = opening.resolvedPath;
        if (opening.purposes.contains(FolderPurpose::applications)) {
            options.applicationRoots.push_back(root);
        }
        if (opening.purposes.contains(FolderPurpose::launchAgents)) {
            options.backgroundRoots.emplace_back(root, BackgroundItem::Kind::agent);
        }
        if (opening.purposes.contains(FolderPurpose::launchDaemons)) {
            options.backgroundRoots.emplace_back(root, BackgroundItem::Kind::daemon);
        }
        if (opening.purposes.contains(FolderPurpose::storage)) {
            options.storageRoots.push_back(root);
        }
    }
    // Renewed bookmarks are saved only over the list they were made from; when the grants
    // changed while the folders were opened, the stale ones stay stored for the next capture.
    if (grantsRenewed && self && grantsGeneration_ == generation) {
        // A failed save leaves this capture as it is: the folders are already open and their roots
        // collected, so the failure is just one more issue.
        try {
            persist(std::move(renewed));
        } catch (const Error&) {
            issues.push_back("Updated folder access couldn’t be saved.");
        }
    }
    if (options.applicationRoots.empty()) {
        issues.push_back("No applications folder has active access. Choose one in Settings to "
                         "track app changes.");
    }
    if (options.backgroundRoots.empty()) {
        issues.push_back("Background definitions are not observed until you allow an "
                         "autostart or systemd unit folder in Settings.");
    }
    co_return std::make_unique<FolderCaptureAccess>(std::move(options), std::move(issues),
                                                    std::move(opened), operations.stop);
}

} // namespace kestrune
