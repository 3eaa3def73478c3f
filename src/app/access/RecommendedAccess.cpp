#include "app/access/FolderAccess.h"

#include "app/platform/BackgroundWork.h"
#include "app/platform/FolderProbe.h"
#include "app/platform/Preferences.h"
#include "core/platform/Paths.h"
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

} // namespace

QCoro::Task<> FolderAccess::readRecommendedFolders() {
    QPointer<FolderAccess> self(this);
    QFuture<std::vector<RecommendedFolder>> reading = BackgroundWork::runOnFolders(
        [home = Paths::home()] { return RecommendedFolder::defaults(home); });
    std::vector<RecommendedFolder> folders = co_await reading;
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
    const std::set<std::string> before = pathsOf(grants_);
    QCoro::Task<> run = enableReadableRecommended(std::move(candidates), check);
    co_await run;
    co_return self&& pathsOf(grants_) != before;
}

QCoro::Task<> FolderAccess::enableReadableRecommended(std::vector<RecommendedFolder> folders,
                                                      ReadabilityCheck check) {
    if (!check) {
        check = defaultCheck();
    }
    QPointer<FolderAccess> self(this);

    std::vector<std::string> checked;
    std::set<std::string> seen;
    for (const RecommendedFolder& folder : folders) {
        if (seen.insert(folder.path).second) {
            checked.push_back(folder.path);
        }
    }
    std::set<std::string> grantedAtStart;
    for (const FolderGrant& grant : grants_) {
        grantedAtStart.insert(Paths::standardized(grant.path));
        if (seen.insert(grant.path).second) {
            checked.push_back(grant.path);
        }
    }

    QFuture<std::set<std::string>> checks = BackgroundWork::runOnFolders([check, checked] {
        std::set<std::string> readable;
        for (const std::string& path : checked) {
            if (check(path)) {
                readable.insert(Paths::standardized(path));
            }
        }
        return readable;
    });
    const std::set<std::string> readable = co_await checks;
    if (!self) {
        co_return;
    }
    std::vector<std::string> unreadable;
    for (const std::string& path : checked) {
        if (!readable.contains(Paths::standardized(path))) {
            unreadable.push_back(path);
        }
    }
    const FolderProbe* probe = &probe_;
    struct Unreadable {
        std::map<std::string, std::string> failures;
        // Offered folders that are not on this computer and have no grant: left out of the
        // check, as the setup sheet leaves them out of its list.
        std::set<std::string> absent;
    };
    QFuture<Unreadable> texts = BackgroundWork::runOnFolders([probe, unreadable, grantedAtStart] {
        Unreadable found;
        for (const std::string& path : unreadable) {
            const int error = probe->openError(path);
            const std::string standard = Paths::standardized(path);
            if (error == ENOENT && !grantedAtStart.contains(standard)) {
                found.absent.insert(standard);
                continue;
            }
            found.failures.try_emplace(
                standard, error == 0 ? "Folder access was unavailable during the check."
                                     : directoryAccessFailureText(error));
        }
        return found;
    });
    Unreadable found = co_await texts;
    if (!self) {
        co_return;
    }
    const std::set<std::string> absent = std::move(found.absent);
    setAccessFailures(std::move(found.failures));
    for (const std::string& path : checked) {
        const std::string standard = Paths::standardized(path);
        setStatus(standard, readable.contains(standard) ? AccessStatus::readable
                            : absent.contains(standard) ? AccessStatus::unchecked
                                                        : AccessStatus::unavailable);
    }

    std::vector<const RecommendedFolder*> notReadable;
    std::set<std::string> listed;
    for (const RecommendedFolder& folder : folders) {
        const std::string standard = Paths::standardized(folder.path);
        listed.insert(standard);
        if (!readable.contains(standard) && !absent.contains(standard)) {
            notReadable.push_back(&folder);
        }
    }
    const std::set<std::string> granted = pathsOf(grants_);
    std::vector<std::string> toAdd;
    for (const std::string& path : checked) {
        const std::string standard = Paths::standardized(path);
        if (readable.contains(standard) && listed.contains(standard) &&
            !granted.contains(standard)) {
            toAdd.push_back(path);
        }
    }

    try {
        std::vector<FolderGrant> refreshed = grants_;
        for (FolderGrant& grant : refreshed) {
            if (readable.contains(grant.path)) {
                grant.bookmark = operations_.create(grant.path);
            }
        }
        persist(std::move(refreshed));
        QCoro::Task<> adding = add(std::move(toAdd), FolderGrant::suggestedPurposes);
        co_await adding;
    } catch (const std::exception& error) {
        if (self) {
            setMessage(std::string("Couldn’t save the readable folder selections. ") +
                       error.what());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }

    std::vector<std::string> names;
    for (const RecommendedFolder* folder : notReadable) {
        names.push_back(folder->title);
    }
    for (const FolderGrant& grant : grants_) {
        const auto status = accessStatus_.find(grant.path);
        if (!listed.contains(grant.path) && status != accessStatus_.end() &&
            status->second == AccessStatus::unavailable) {
            names.push_back(Paths::lastComponent(grant.path));
        }
    }
    if (names.empty()) {
        reportSuccess("All selected folders are ready.");
        co_return;
    }
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    setMessage("Not yet readable: " + joined + ". Check system settings or folder permissions.");
}

} // namespace kestrune
