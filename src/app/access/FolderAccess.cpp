/*
 * Loads the saved folder grants, edits them and publishes the result with its messages and access
 * states. Every change builds a new list and hands it to persist(), which stores it before
 * replacing grants_, so a failed save leaves the published list as it was. An unreadable stored
 * list sets a flag that makes persist() refuse all saves except those of folders the user chose.
 * The small setters compare first and signal only on a difference.
 */
#include "app/access/FolderAccess.h"

#include "app/platform/FolderProbe.h"
#include "app/platform/Preferences.h"
#include "core/capture/FolderWalks.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Translate.h"

#include <cerrno>

namespace kestrune {
// Uses the same text as load(), so a refused save tells the user the same as the failed reading
// did.
FolderAccess::GrantsNotSavedError::GrantsNotSavedError() : Error(translate(unreadableGrantsText)) {}

FolderAccess::FolderAccess(Preferences& preferences, BookmarkOperations operations, bool sandboxed,
                           const FolderProbe& probe, FullAccess fullAccess, Clock& waits,
                           QObject* parent)
    : QObject(parent), preferences_(preferences), operations_(std::move(operations)),
      sandboxed_(sandboxed), probe_(probe), fullAccess_(fullAccess),
      openings_(std::make_shared<FolderWalks>(waits)) {
    // Nothing can be connected to the signals during construction, so the owner has to read
    // grants() and message() afterwards.
    load();
}

void FolderAccess::load() {
    const std::optional<Bytes> stored = preferences_.data(grantsKey);
    if (!stored) {
        return;
    }
    std::vector<FolderGrant> grants;
    try {
        grants = decodeJson<std::vector<FolderGrant>>(
            std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    } catch (const DecodingError&) {
        // A list this version cannot read (it may come from a newer one) stays as it is.
        storedGrantsUnreadable_ = true;
        setMessage(translate(unreadableGrantsText));
        return;
    }
    grants = FolderGrant::unified(std::move(grants));
    // Runs until the migration flag is set. The comparison with false holds only for a stored
    // false: a missing key compares unequal and leaves the storage purpose in place.
    if (!preferences_.boolValue(unifiedTrackingMigratedKey).value_or(false) &&
        preferences_.boolValue(storageEnabledKey) == false) {
        for (FolderGrant& grant : grants) {
            grant.purposes.erase(FolderPurpose::storage);
        }
    }
    try {
        // Saved before the flag is set, so that a failed save leaves the migration to be tried
        // again at the next load.
        persist(std::move(grants));
    } catch (const Error&) {
        setMessage(translate(unreadableGrantsText));
        return;
    }
    // Without this flag, each load with storage stored as off would take away storage purposes the
    // user has switched on since.
    preferences_.setBool(unifiedTrackingMigratedKey, true);
}

void FolderAccess::persist(std::vector<FolderGrant> grants, bool chosenByUser) {
    if (storedGrantsUnreadable_) {
        if (!chosenByUser) {
            throw GrantsNotSavedError();
        }
        keepUnreadableGrantsAside();
    }
    // Encoding and storing come before any published state changes, so an error thrown here leaves
    // grants_ and the generation alone.
    preferences_.setData(grantsKey, bytesOf(encodeJson(grants)));
    // Counts every save, also of an equal list, while the signal below needs a real difference.
    ++grantsGeneration_;
    if (grants != grants_) {
        grants_ = std::move(grants);
        emit grantsChanged();
    }
}

void FolderAccess::keepUnreadableGrantsAside() {
    if (const std::optional<Bytes> stored = preferences_.data(grantsKey)) {
        // Looks for a key that is free or already holds these same bytes. If the plain key holds
        // another list and "-2" is free, the bytes go to "-2"; keeping the same list again adds no
        // second copy.
        std::string key = unreadableGrantsKey;
        // An earlier list kept aside stays too.
        for (int number = 2; preferences_.data(key) && preferences_.data(key) != stored; ++number) {
            key = std::string(unreadableGrantsKey) + "-" + std::to_string(number);
        }
        preferences_.setData(key, *stored);
    }
    // From here on persist() accepts every save again.
    storedGrantsUnreadable_ = false;
}

void FolderAccess::setMessage(std::optional<std::string> message) {
    // The same text still counts as a change when it was shown as a success before, because
    // messageIsSuccess() then differs.
    if (message == message_ && !messageIsSuccess_) {
        return;
    }
    message_ = std::move(message);
    messageIsSuccess_ = false;
    emit messageChanged();
}

void FolderAccess::reportSuccess(std::string message) {
    if (message_ == message && messageIsSuccess_) {
        return;
    }
    message_ = std::move(message);
    messageIsSuccess_ = true;
    emit messageChanged();
}

void FolderAccess::setStatus(const std::string& path, AccessStatus status) {
    // Unchecked is kept as no entry.
    if (status == AccessStatus::unchecked) {
        if (accessStatus_.erase(path) > 0) {
            emit accessStatusChanged();
        }
        return;
    }
    // An existing entry is left untouched by try_emplace, so position still shows the old status
    // for the comparison.
    auto [position, inserted] = accessStatus_.try_emplace(path, status);
    if (!inserted && position->second == status) {
        return;
    }
    position->second = status;
    emit accessStatusChanged();
}

void FolderAccess::setAccessFailures(std::map<std::string, std::string> failures) {
    if (failures == accessFailures_) {
        return;
    }
    accessFailures_ = std::move(failures);
    emit accessFailuresChanged();
}

void FolderAccess::removeAccessFailure(const std::string& path) {
    if (accessFailures_.erase(path) > 0) {
        emit accessFailuresChanged();
    }
}

std::optional<std::string> FolderAccess::directoryAccessFailure(const std::string& path) const {
    const int error = probe_.openError(path);
    if (error == 0) {
        return std::nullopt;
    }
    return directoryAccessFailureText(error);
}

std::string FolderAccess::directoryAccessFailureText(int errorNumber) {
    switch (errorNumber) {
    case EPERM:
    case EACCES:
        return translate("The system denied folder access to this running copy of Kestrune.");
    case ENOENT:
        return translate("Folder does not currently exist.");
    case ENOTDIR:
        return translate("This location is not a folder.");
    default:
        // TRANSLATORS: {number} is the system's error number, as "13".
        return fillIn(translate("The folder could not be opened (system error {number})."),
                      {{"number", std::to_string(errorNumber)}});
    }
}

FolderAccess::ReadabilityCheck FolderAccess::defaultCheck() const {
    // The check captures the probe and not this object, so it can run in the background after this
    // object is gone; the probe has to outlive it.
    const FolderProbe* probe = &probe_;
    return [probe](const std::string& path) { return probe->openError(path) == 0; };
}

void FolderAccess::setTracking(FolderPurpose purpose, bool enabled, const Uuid& id) {
    std::vector<FolderGrant> grants = grants_;
    auto grant = std::find_if(grants.begin(), grants.end(),
                              [&](const FolderGrant& candidate) { return candidate.id == id; });
    // An unknown id saves nothing and leaves the current message standing.
    if (grant == grants.end()) {
        return;
    }
    if (enabled) {
        grant->purposes.insert(purpose);
        // Switching a purpose on also makes it available, which keeps its switch after it is
        // turned off again.
        grant->availablePurposes.insert(purpose);
    } else {
        // The folder still offers the purpose, so its switch stays.
        grant->purposes.erase(purpose);
    }
    try {
        persist(std::move(grants));
        setMessage(std::nullopt);
    } catch (const Error& error) {
        setMessage(error.what());
    }
}

void FolderAccess::remove(const Uuid& id) {
    std::optional<std::string> removedPath;
    std::vector<FolderGrant> kept;
    for (const FolderGrant& grant : grants_) {
        if (grant.id != id) {
            kept.push_back(grant);
        } else if (!removedPath) {
            removedPath = grant.path;
        }
    }
    try {
        // Saved first: the path is noted as removed only once the grant is really gone from the
        // stored list.
        persist(std::move(kept));
    } catch (const Error& error) {
        setMessage(error.what());
        return;
    }
    if (removedPath) {
        // The set drops duplicates, so removing the same folder again later does not lengthen the
        // stored list.
        std::set<std::string> removed;
        if (auto stored = preferences_.textList(removedRecommendedPathsKey)) {
            removed.insert(stored->begin(), stored->end());
        }
        removed.insert(*removedPath);
        preferences_.setTextList(removedRecommendedPathsKey, {removed.begin(), removed.end()});
    }
    setMessage(std::nullopt);
}

std::map<std::string, std::set<FolderPurpose>> FolderAccess::selection() const {
    std::map<std::string, std::set<FolderPurpose>> selection;
    for (const FolderGrant& grant : grants_) {
        // Should two grants share a path, emplace keeps the purposes of the first.
        selection.emplace(grant.path, grant.purposes);
    }
    return selection;
}

void FolderAccess::completeSetup() {
    // Records setup as done and clears both disk access flags, so that neither stays set for a
    // later launch.
    preferences_.setBool(folderSetupCompletedKey, true);
    preferences_.setBool(diskAccessSetupPendingKey, false);
    preferences_.setBool(diskAccessCheckRequestedKey, false);
}

} // namespace kestrune
