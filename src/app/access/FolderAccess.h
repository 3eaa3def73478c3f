#pragma once

#include "app/access/BookmarkOperations.h"
#include "app/access/FolderCaptureAccess.h"
#include "app/access/FolderGrant.h"
#include "app/access/RecommendedFolder.h"
#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Translate.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class FilePanels;
class FolderProbe;
class FolderWalks;
class Preferences;

// The folders the user granted, their purposes and their last known access state: the one object
// every part of folder access works on. Bound to the main thread; it publishes its state through
// the getters and their change signals, which fire only when a value really changes.
//
// Nothing here opens a folder on the main thread: every opening and readability check runs in
// BackgroundWork and its result is applied on the main thread afterwards. The coroutines check
// after every wait that the object still exists, and the grants are read afresh after a wait.
//
// The grant list is stored in `preferences` under "observationFolderBookmarks" and changes only
// through a successful save. When the stored list cannot be read, it is kept as it is and only
// folders the user chooses again save a new list, after the unreadable bytes are kept aside under
// "observationFolderBookmarks.unreadable"; every other save fails with GrantsNotSavedError.
class FolderAccess : public QObject {
    Q_OBJECT

public:
    enum class AccessStatus { unchecked, readable, unavailable };
    // Whether the system has a full-access permission whose grant shows in the Trash becoming
    // readable. Linux has none: there a readable Trash says nothing the user chose, so a launch
    // never grants folders on its strength.
    enum class FullAccess { none, shownByTrash };

    // Whether a folder can be read now. Called off the main thread, possibly several at once.
    using ReadabilityCheck = std::function<bool(const std::string& path)>;
    using PurposesOf = std::function<std::set<FolderPurpose>(const std::string& path)>;

    // The save refused because the stored grant list could not be read.
    class GrantsNotSavedError : public Error {
    public:
        GrantsNotSavedError();
    };

    // The keys this object keeps in `preferences`.
    static constexpr const char* grantsKey = "observationFolderBookmarks";
    // Where an unreadable list goes when chosen folders replace it ("-2", "-3"... when taken).
    static constexpr const char* unreadableGrantsKey = "observationFolderBookmarks.unreadable";
    static constexpr const char* unifiedTrackingMigratedKey = "unifiedFolderTrackingMigrated";
    static constexpr const char* storageEnabledKey = "storageEnabled";
    static constexpr const char* folderSetupCompletedKey = "folderSetupCompleted";
    static constexpr const char* diskAccessSetupPendingKey = "diskAccessSetupPending";
    static constexpr const char* diskAccessCheckRequestedKey = "diskAccessCheckRequested";
    static constexpr const char* removedRecommendedPathsKey = "removedRecommendedPaths";

    // Loads, tidies and migrates the stored grants at once; a failure shows in message().
    // `waits`: the clock the openings of a capture are waited for on.
    FolderAccess(Preferences& preferences, BookmarkOperations operations, bool sandboxed,
                 const FolderProbe& probe, FullAccess fullAccess = FullAccess::none,
                 Clock& waits = systemClock(), QObject* parent = nullptr);

    const std::vector<FolderGrant>& grants() const { return grants_; }
    // A missing path means unchecked.
    const std::map<std::string, AccessStatus>& accessStatus() const { return accessStatus_; }
    const std::map<std::string, std::string>& accessFailures() const { return accessFailures_; }
    // The outcome of the last folder operation, for the user.
    const std::optional<std::string>& message() const { return message_; }
    bool messageIsSuccess() const { return messageIsSuccess_; }
    Preferences& preferences() const { return preferences_; }
    bool sandboxed() const { return sandboxed_; }
    // The stored grant list could not be read: captures see no folders until the user chooses
    // folders again, which start-up tells with unreadableGrantsText.
    bool storedGrantsUnreadable() const { return storedGrantsUnreadable_; }
    static constexpr const char* unreadableGrantsText = translatable(
        "Saved folder access couldn’t be read. Choose folders again to restore observation.");

    // Why the folder cannot be opened for listing, or nothing when it can. May block: call it
    // from BackgroundWork.
    std::optional<std::string> directoryAccessFailure(const std::string& path) const;
    // The text for an opendir error number.
    static std::string directoryAccessFailureText(int errorNumber);
    // Readable when directoryAccessFailure() reports nothing.
    ReadabilityCheck defaultCheck() const;

    // --- the capture access window ---

    // Resolves and opens every grant with a purpose for this capture (storage only when
    // measureStorage), records each folder's status, renews stale bookmarks and returns the
    // capture's roots and issues. A folder that does not open within
    // FolderCaptureAccess::openingSeconds (or whose opening is still in flight from an earlier
    // capture) is left out, named as not answering. Never fails.
    QCoro::Task<std::unique_ptr<FolderCaptureAccess>> beginCapture(bool measureStorage);

    // --- recommended folders ---

    // The recommended folders as last read: empty until readRecommendedFolders() first
    // completes, which start-up does before it restores access.
    const std::vector<RecommendedFolder>& recommendedFolders() const { return recommended_; }
    // Reads the recommended folders afresh (RecommendedFolder::current(), which reads the user's
    // user-dirs file) off the main thread and publishes them.
    QCoro::Task<> readRecommendedFolders();
    // The recommended folders the user has not removed (paths compared in standard form).
    // Every automatic check passes these, never all seven, so that a folder the user stopped
    // monitoring is not granted again behind their back.
    std::vector<RecommendedFolder> recommendedFoldersNotRemoved() const;
    // At launch: reads the recommended folders, then re-checks those the user has not removed
    // while a full-access setup the user started is pending, or (only where full access exists)
    // once the Trash has become readable. True when such a run took place (for the Trash: when
    // it changed the granted folders). Otherwise nothing is checked and no grant is added.
    QCoro::Task<bool> restoreRecommendedAccessAfterRestart(ReadabilityCheck check = {});
    // Checks the folders and the grants off the main thread, records their status, grants every
    // readable listed folder that has none, renews the readable grants' bookmarks and reports the
    // outcome in message().
    QCoro::Task<> enableReadableRecommended(std::vector<RecommendedFolder> folders,
                                            ReadabilityCheck check = {});

    // --- choosing and editing ---

    // Lets the user choose folders (several, or exactly `suggested`) and grants them. True only
    // when the chosen folders were saved.
    QCoro::Task<bool> choose(FilePanels& panels, std::optional<FolderPurpose> purpose,
                             std::optional<std::string> suggested);
    // Grants the folders, all or none: throws the first bookmark or saving error, and then
    // nothing of the call is saved.
    QCoro::Task<> add(std::vector<std::string> paths, PurposesOf purposes);
    void setTracking(FolderPurpose purpose, bool enabled, const Uuid& id);
    void remove(const Uuid& id);
    // Each grant's path with its tracked purposes.
    std::map<std::string, std::set<FolderPurpose>> selection() const;
    void completeSetup();

    // The text the panel shows when the user selects another folder than `target`, or nothing
    // when `chosen` is that folder.
    static std::optional<std::string> recommendedSelectionRefusal(const std::string& target,
                                                                  const std::string& chosen);

signals:
    void grantsChanged();
    void accessStatusChanged();
    void accessFailuresChanged();
    // message() or messageIsSuccess() changed.
    void messageChanged();
    void recommendedFoldersChanged();

private:
    void load();
    // Stores the list and publishes it; throws EncodingError or GrantsNotSavedError, changing
    // nothing. Only folders the user chose replace a stored list that could not be read.
    void persist(std::vector<FolderGrant> grants, bool chosenByUser = false);
    void keepUnreadableGrantsAside();
    void setMessage(std::optional<std::string> message);
    void reportSuccess(std::string message);
    void setStatus(const std::string& path, AccessStatus status);
    void setAccessFailures(std::map<std::string, std::string> failures);
    void removeAccessFailure(const std::string& path);
    // The steps of enableReadableRecommended once the folders are checked: each checked path's
    // status and failure; the readable grants' bookmarks renewed and the readable listed folders
    // granted (false, said in message(), when that cannot be saved); the outcome in message().
    void recordReadability(const std::vector<std::string>& checked,
                           const std::set<std::string>& readable,
                           const std::set<std::string>& absent,
                           std::map<std::string, std::string> failures);
    QCoro::Task<bool> grantReadable(const std::set<std::string>& readable,
                                    std::vector<std::string> toAdd);
    void reportReadability(const std::vector<const RecommendedFolder*>& notReadable,
                           const std::set<std::string>& listed);

    Preferences& preferences_;
    const BookmarkOperations operations_;
    const bool sandboxed_;
    const FolderProbe& probe_;
    const FullAccess fullAccess_;
    // The openings of captures' folders; shared with openings that outlive this object.
    std::shared_ptr<FolderWalks> openings_;

    std::vector<FolderGrant> grants_;
    // Counts saves of the grant list, so that work that waited can tell whether the list changed
    // meanwhile.
    std::uint64_t grantsGeneration_ = 0;
    bool storedGrantsUnreadable_ = false;
    std::map<std::string, AccessStatus> accessStatus_;
    std::map<std::string, std::string> accessFailures_;
    std::optional<std::string> message_;
    bool messageIsSuccess_ = false;
    std::vector<RecommendedFolder> recommended_;
};

} // namespace kestrune
