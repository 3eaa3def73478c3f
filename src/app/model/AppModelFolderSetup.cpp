#include "app/model/AppModel.h"

#include "app/access/FolderAccess.h"
#include "app/access/RecommendedFolder.h"
#include "app/platform/Preferences.h"

#include <QPointer>

namespace kestrune {

void AppModel::beginFolderManagement() {
    // A second opening while managing keeps the selection of the first.
    if (!isManagingFolders_) {
        folderSelectionAtOpen_ = folderAccess_->selection();
    }
    setIsManagingFolders(true);
}

QCoro::Task<> AppModel::finishFolderManagement() {
    const bool setupWasCompleted =
        preferences_.boolValue(FolderAccess::folderSetupCompletedKey).value_or(false);
    const bool firstCaptureWanted = !setupWasCompleted || latest() == nullptr;
    const bool selectionChanged =
        folderSelectionAtOpen_ && *folderSelectionAtOpen_ != folderAccess_->selection();
    folderSelectionAtOpen_.reset();
    folderAccess_->completeSetup();
    // Both cleared first, so that the capture below is not refused as folder setup.
    setFolderManagerPresented(false);
    setIsManagingFolders(false);

    QPointer<AppModel> self(this);
    QCoro::Task<> importing = importInitialHistoryIfNeeded();
    co_await importing;
    if (!self) {
        co_return;
    }
    if ((firstCaptureWanted || selectionChanged) && !folderAccess_->grants().empty()) {
        QCoro::Task<> capturing = scan(false);
        co_await capturing;
    }
}

QCoro::Task<> AppModel::checkRecommendedAccess(FolderCheck check) {
    QPointer<AppModel> self(this);
    QCoro::Task<> reading = folderAccess_->readRecommendedFolders();
    co_await reading;
    if (!self) {
        co_return;
    }
    // The user's own check offers every recommended folder again, removed ones included.
    QCoro::Task<> checking =
        checkRecommendedFolders(folderAccess_->recommendedFolders(), std::move(check));
    co_await checking;
}

QCoro::Task<> AppModel::checkRecommendedFolders(std::vector<RecommendedFolder> folders,
                                                FolderCheck check) {
    // Tested and set with no wait in between, so two checks never overlap.
    if (isCheckingRecommendedAccess_ || isScanning_ || isSaving_) {
        co_return;
    }
    QPointer<AppModel> self(this);
    setIsCheckingRecommendedAccess(true);
    preferences_.setBool(FolderAccess::diskAccessCheckRequestedKey, false);
    QCoro::Task<> enabling =
        folderAccess_->enableReadableRecommended(std::move(folders), std::move(check));
    co_await enabling;
    if (self) {
        setIsCheckingRecommendedAccess(false);
    }
}

QCoro::Task<> AppModel::resumePermissionSetupOnActivation(FolderCheck check) {
    if (!loaded_ || sandboxed_ ||
        !preferences_.boolValue(FolderAccess::diskAccessCheckRequestedKey).value_or(false)) {
        co_return;
    }
    QPointer<AppModel> self(this);
    QCoro::Task<> reading = folderAccess_->readRecommendedFolders();
    co_await reading;
    if (!self) {
        co_return;
    }
    // Busy work leaves the request pending for a later activation.
    if (isCheckingRecommendedAccess_ || isScanning_ || isSaving_ || isReadingImport_ ||
        isPreparingSnapshot_ || saveSnapshotPresented_) {
        co_return;
    }
    // Automatic: a folder the user stopped monitoring is not granted again behind their back.
    QCoro::Task<> checking =
        checkRecommendedFolders(folderAccess_->recommendedFoldersNotRemoved(), std::move(check));
    co_await checking;
    if (self) {
        setFolderManagerPresented(true);
    }
}

} // namespace kestrune
