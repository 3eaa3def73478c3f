/*
 * Finds out which recommended and granted folders can be read, stores grants for the readable
 * recommended ones and tells the user which are not readable yet. A run goes through
 * enableReadableRecommended(): check the paths on the folders' pool, look up why the others
 * failed, record statuses and failures, save grants, then report.
 * restoreRecommendedAccessAfterRestart() decides at launch whether such a run is due. The object
 * can go away during a wait, so the coroutines test self before touching members again. Results
 * are keyed by standardized paths, while the checks use the paths as written.
 */
#include "app/access/FolderAccess.h"

#include "app/platform/BackgroundWork.h"
#include "app/platform/FolderProbe.h"
#include "app/platform/Preferences.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/platform/TrashFolder.h"

#include <QCoroFuture>
#include <QPointer>

#include <cerrno>

namespace kestrune {
namespace {

std::set<std::string> pathsOf(const std::vector<FolderGrant>& grants) {
    std::set<std::string> paths;
    for (const FolderGrant& grant : grants) {
        paths.insert(grant.path);
    }
    return paths;
}

// The paths a check looks at: the listed folders, then the grants not among them, each once.
struct CheckedPaths {
    std::vector<std::string> paths;
    std::set<std::string> grantedAtStart;
};

struct Unreadable {
    std::map<std::string, std::string> failures;
    // Offered folders that are not on this computer and have no grant: left out of the check, as
    // the setup sheet leaves them out of its list.
    std::set<std::string> absent;
};

// The listed folders by their standard paths, the readable ones without a grant to grant, and
// those not readable.
struct ListedOutcome {
    std::set<std::string> paths;
    std::vector<std::string> toAdd;
    // Points into the vector given to listedOutcome(), which must outlive this struct;
    // enableReadableRecommended() keeps its folders for the whole coroutine.
    std::vector<const RecommendedFolder*> notReadable;
};

CheckedPaths pathsToCheck(const std::vector<RecommendedFolder>& folders,
                          const std::vector<FolderGrant>& grants) {
    CheckedPaths checked;
    std::set<std::string> seen;
    for (const RecommendedFolder& folder : folders) {
        // Compared as written, so two spellings of one folder are both checked and come together
        // later under their standard path.
        if (seen.insert(folder.path).second) {
            checked.paths.push_back(folder.path);
        }
    }
    for (const FolderGrant& grant : grants) {
        checked.grantedAtStart.insert(Paths::standardized(grant.path));
        if (seen.insert(grant.path).second) {
            checked.paths.push_back(grant.path);
        }
    }
    return checked;
}

// The standard forms of the paths that can be read. Blocks: run on the folders' pool.
std::set<std::string> readablePaths(const FolderAccess::ReadabilityCheck& check,
                                    const std::vector<std::string>& paths) {
    std::set<std::string> readable;
    for (const std::string& path : paths) {
        if (check(path)) {
            readable.insert(Paths::standardized(path));
        }
    }
    return readable;
}

// Why each checked path that cannot be read cannot. Blocks: run on the folders' pool.
Unreadable unreadableReasons(const FolderProbe& probe, const CheckedPaths& checked,
                             const std::set<std::string>& readable) {
    Unreadable found;
    for (const std::string& path : checked.paths) {
        const std::string standard = Paths::standardized(path);
        if (readable.contains(standard)) {
            continue;
        }
        const int error = probe.openError(path);
        // A missing folder is a failure only if it was granted: an offered folder that is not
        // there turns absent and later unchecked, while a granted one gets a failure text and
        // becomes unavailable.
        if (error == ENOENT && !checked.grantedAtStart.contains(standard)) {
            found.absent.insert(standard);
            continue;
        }
        // An error of 0 means that the folder opened this time although the earlier check had
        // failed. It still counts as unreadable, so the result agrees with the readable set, and
        // gets a text of its own.
        found.failures.try_emplace(
            standard, error == 0 ? translate("Folder access was unavailable during the check.")
                                 : FolderAccess::directoryAccessFailureText(error));
    }
    return found;
}

// What the check means for the listed folders: the readable ones to grant, those not readable.
ListedOutcome listedOutcome(const std::vector<RecommendedFolder>& folders,
                            const std::vector<std::string>& checked,
                            const std::set<std::string>& readable,
                            const std::set<std::string>& absent,
                            const std::vector<FolderGrant>& grants) {
    ListedOutcome outcome;
    for (const RecommendedFolder& folder : folders) {
        const std::string standard = Paths::standardized(folder.path);
        outcome.paths.insert(standard);
        if (!readable.contains(standard) && !absent.contains(standard)) {
            outcome.notReadable.push_back(&folder);
        }
    }
    const std::set<std::string> granted = pathsOf(grants);
    // A path is added when it is readable, listed and without a grant in the list passed in, which
    // the caller reads after its waits. Grants that are not listed are checked too but not added
    // here.
    for (const std::string& path : checked) {
        const std::string standard = Paths::standardized(path);
        if (readable.contains(standard) && outcome.paths.contains(standard) &&
            !granted.contains(standard)) {
            outcome.toAdd.push_back(path);
        }
    }
    return outcome;
}

} // namespace

QCoro::Task<> FolderAccess::readRecommendedFolders() {
    QPointer<FolderAccess> self(this);
    QFuture<std::vector<RecommendedFolder>> reading = BackgroundWork::runOnFolders(
        [home = Paths::home()] { return RecommendedFolder::defaults(home); });
    std::vector<RecommendedFolder> folders = co_await reading;
    // An unchanged list ends here, so the signal stands for a real change; the new list is in
    // place before it is emitted.
    if (!self || folders == recommended_) {
        co_return;
    }
    recommended_ = std::move(folders);
    emit recommendedFoldersChanged();
}

std::vector<RecommendedFolder> FolderAccess::recommendedFoldersNotRemoved() const {
    std::set<std::string> removed;
    for (const std::string& path :
         preferences_.textList(removedRecommendedPathsKey).value_or(std::vector<std::string>{})) {
        removed.insert(Paths::standardized(path));
    }
    std::vector<RecommendedFolder> folders;
    for (const RecommendedFolder& folder : recommended_) {
        // Compared in standard form: however the path was written, a removed folder stays removed.
        if (!removed.contains(Paths::standardized(folder.path))) {
            folders.push_back(folder);
        }
    }
    return folders;
}

// Runs the check at launch in two cases: a setup still pending, or a finished setup with a
// full-access permission whose Trash is readable but has no grant yet. The result is true after a
// pending run whatever it granted, otherwise only if the set of granted paths changed.
QCoro::Task<bool> FolderAccess::restoreRecommendedAccessAfterRestart(ReadabilityCheck check) {
    QPointer<FolderAccess> self(this);
    QCoro::Task<> reading = readRecommendedFolders();
    co_await reading;
    if (!self || sandboxed_) {
        co_return false;
    }
    if (!check) {
        check = defaultCheck();
    }
    const bool setupCompleted = preferences_.boolValue(folderSetupCompletedKey).value_or(false);
    const bool setupPending = preferences_.boolValue(diskAccessSetupPendingKey).value_or(false);
    if (!setupCompleted && !setupPending) {
        co_return false;
    }
    std::vector<RecommendedFolder> candidates = recommendedFoldersNotRemoved();
    // Pending setup goes first: it needs neither full access nor a Trash among the candidates.
    if (setupPending) {
        QCoro::Task<> run = enableReadableRecommended(std::move(candidates), check);
        co_await run;
        co_return true;
    }
    // Without a full-access permission the launch only re-opens the folders the user granted.
    if (fullAccess_ == FullAccess::none) {
        co_return false;
    }
    const auto trash = std::find_if(candidates.begin(), candidates.end(), [](const auto& folder) {
        return Paths::isTrashFolder(folder.path);
    });
    if (trash == candidates.end()) {
        co_return false;
    }
    const std::string trashPath = Paths::standardized(trash->path);
    // A Trash that has its grant stops the run here, so the full check is not repeated at each
    // launch once that grant is stored.
    for (const FolderGrant& grant : grants_) {
        if (grant.path == trashPath) {
            co_return false;
        }
    }
    // Full access shows in whether the Trash can be listed.
    QFuture<bool> trashCheck = BackgroundWork::runOnFolders(
        [check, trashFolder = trash->path] { return check(trashFolder); });
    const bool trashReadable = co_await trashCheck;
    if (!self || !trashReadable) {
        co_return false;
    }
    // Taken after the last wait before the run, so that changes made during the Trash test do not
    // count. Paths alone are compared: renewed bookmarks leave the result false.
    const std::set<std::string> before = pathsOf(grants_);
    QCoro::Task<> run = enableReadableRecommended(std::move(candidates), check);
    co_await run;
    co_return self&& pathsOf(grants_) != before;
}

// Works in two rounds on the folders' pool, first readability and then reasons, because the
// reasons are wanted just for what the first round found unreadable.
QCoro::Task<> FolderAccess::enableReadableRecommended(std::vector<RecommendedFolder> folders,
                                                      ReadabilityCheck check) {
    if (!check) {
        check = defaultCheck();
    }
    QPointer<FolderAccess> self(this);
    const CheckedPaths checked = pathsToCheck(folders, grants_);
    QFuture<std::set<std::string>> checks = BackgroundWork::runOnFolders(
        [check, paths = checked.paths] { return readablePaths(check, paths); });
    const std::set<std::string> readable = co_await checks;
    if (!self) {
        co_return;
    }
    QFuture<Unreadable> reasons =
        BackgroundWork::runOnFolders([probe = &probe_, checked, readable] {
            return unreadableReasons(*probe, checked, readable);
        });
    Unreadable unreadable = co_await reasons;
    if (!self) {
        co_return;
    }
    const std::set<std::string> absent = std::move(unreadable.absent);
    // Statuses are recorded before anything is saved, so they stand even when saving the grants
    // fails. listedOutcome() then gets grants_ afresh, since it may have changed during the two
    // waits.
    recordReadability(checked.paths, readable, absent, std::move(unreadable.failures));
    const ListedOutcome listed = listedOutcome(folders, checked.paths, readable, absent, grants_);
    QCoro::Task<bool> granting = grantReadable(readable, listed.toAdd);
    const bool granted = co_await granting;
    // On failure grantReadable() has set its own message, which a report would replace. The report
    // must also come after the granting, because add() clears the message.
    if (!granted || !self) {
        co_return;
    }
    reportReadability(listed.notReadable, listed.paths);
}

void FolderAccess::recordReadability(const std::vector<std::string>& checked,
                                     const std::set<std::string>& readable,
                                     const std::set<std::string>& absent,
                                     std::map<std::string, std::string> failures) {
    setAccessFailures(std::move(failures));
    for (const std::string& path : checked) {
        const std::string standard = Paths::standardized(path);
        setStatus(standard, readable.contains(standard) ? AccessStatus::readable
                            : absent.contains(standard) ? AccessStatus::unchecked
                                                        : AccessStatus::unavailable);
    }
}

QCoro::Task<bool> FolderAccess::grantReadable(const std::set<std::string>& readable,
                                              std::vector<std::string> toAdd) {
    QPointer<FolderAccess> self(this);
    try {
        // Works on a copy: if create() throws for one grant, none of the new bookmarks is stored.
        // Nothing suspends between this copy and persist(), so no change made elsewhere is
        // overwritten.
        std::vector<FolderGrant> refreshed = grants_;
        for (FolderGrant& grant : refreshed) {
            if (readable.contains(grant.path)) {
                grant.bookmark = operations_.create(grant.path);
            }
        }
        persist(std::move(refreshed));
        // add() builds on grants_ as it stands after its own wait, so the refreshed grants are
        // saved first. It returns quietly for an empty list or when this object is gone, so a true
        // result does not prove the object still exists.
        QCoro::Task<> adding = add(std::move(toAdd), FolderGrant::suggestedPurposes);
        co_await adding;
    } catch (const std::exception& error) {
        if (self) {
            // TRANSLATORS: {reason} is the system's explanation of the failure.
            setMessage(fillIn(translate("Couldn’t save the readable folder selections. {reason}"),
                              {{"reason", error.what()}}));
        }
        co_return false;
    }
    co_return true;
}

void FolderAccess::reportReadability(const std::vector<const RecommendedFolder*>& notReadable,
                                     const std::set<std::string>& listed) {
    std::vector<std::string> names;
    for (const RecommendedFolder* folder : notReadable) {
        names.push_back(folder->title);
    }
    for (const FolderGrant& grant : grants_) {
        // Listed folders were named above by their titles. Other grants are named by their last
        // path component, and one without a status is passed over rather than counted as
        // unreadable.
        const auto status = accessStatus_.find(grant.path);
        if (!listed.contains(grant.path) && status != accessStatus_.end() &&
            status->second == AccessStatus::unavailable) {
            names.push_back(Paths::lastComponent(grant.path));
        }
    }
    // Absent folders add no name, so a recommended folder that this computer lacks does not
    // prevent the success message.
    if (names.empty()) {
        reportSuccess(translate("All selected folders are ready."));
        return;
    }
    std::string joined;
    for (const std::string& name : names) {
        // TRANSLATORS: the separator between the folders' names in a list.
        joined += (joined.empty() ? "" : translateInContext("list separator", ", ")) + name;
    }
    // TRANSLATORS: {folders} is a list of folder names, as "Downloads, Trash".
    setMessage(fillIn(translate("Not yet readable: {folders}. Check system settings or folder "
                                "permissions."),
                      {{"folders", joined}}));
}

} // namespace kestrune
