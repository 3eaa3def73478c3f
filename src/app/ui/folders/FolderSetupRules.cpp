/*
 * Turns plain values, such as grants, access statuses and a few flags, into what the folder setup
 * sheet, its rows and the Wi-Fi names step show. The functions keep no state and change nothing
 * they are given, so a view can call them again on each redraw. Most texts come back already
 * translated; the button titles of the Wi-Fi names step do not, because the view that builds the
 * buttons also uses them as keys.
 */
#include "app/ui/folders/FolderSetupRules.h"

#include "core/platform/Paths.h"
#include "core/platform/Translate.h"

#include <algorithm>

namespace kestrune {

std::string purposeLabel(FolderPurpose purpose) {
    switch (purpose) {
    case FolderPurpose::applications:
        return translate("Applications");
    case FolderPurpose::launchAgents:
        return translate("Background agents");
    case FolderPurpose::launchDaemons:
        return translate("Background daemons");
    case FolderPurpose::storage:
        return translate("Storage changes");
    }
    // Reached only by a value that none of the cases names; the label is then empty.
    return {};
}

std::vector<FolderPurpose> shownPurposes(const FolderGrant& grant) {
    std::vector<FolderPurpose> shown;
    for (const FolderPurpose purpose : {FolderPurpose::applications, FolderPurpose::launchAgents,
                                        FolderPurpose::launchDaemons, FolderPurpose::storage}) {
        if (grant.availablePurposes.contains(purpose)) {
            shown.push_back(purpose);
        }
    }
    return shown;
}

std::string folderRowTitle(const std::string& path,
                           const std::vector<RecommendedFolder>& recommended) {
    for (const RecommendedFolder& folder : recommended) {
        if (folder.path == path) {
            return folder.title;
        }
    }
    // Only a path without a last component is shown whole, so a title taken from the path is empty
    // only when the path itself is.
    const std::string name = Paths::lastComponent(path);
    return name.empty() ? path : name;
}

FolderStatusLook folderStatusLook(std::optional<FolderAccess::AccessStatus> status) {
    switch (status.value_or(FolderAccess::AccessStatus::unchecked)) {
    case FolderAccess::AccessStatus::readable:
        return {translate("Ready"), Theme::accent};
    case FolderAccess::AccessStatus::unavailable:
        return {translate("Needs access"), Theme::storage};
    case FolderAccess::AccessStatus::unchecked:
        break;
    }
    return {translate("Not checked"), Theme::accent};
}

FolderSetupControls folderSetupControls(FolderSetupActivity activity) {
    // Scanning is left out of `held`: scanning alone gives {true, false}, so purposes are locked
    // while a folder can still be removed, whereas saving alone gives {true, true}.
    const bool held = activity.requesting || activity.checkingAccess || activity.saving;
    return {held || activity.scanning, held};
}

std::vector<RecommendedFolder> missingRecommended(const std::vector<RecommendedFolder>& recommended,
                                                  const std::vector<FolderGrant>& grants,
                                                  const std::set<std::string>& existing) {
    std::vector<RecommendedFolder> missing;
    for (const RecommendedFolder& folder : recommended) {
        // Two spellings are in play. Grants are compared with the standardized path, but
        // `existing` is asked for the path as the recommendation writes it, so the caller must
        // fill that set with the unstandardized paths.
        const std::string path = Paths::standardized(folder.path);
        const bool granted =
            std::any_of(grants.begin(), grants.end(),
                        [&](const FolderGrant& grant) { return grant.path == path; });
        if (!granted && existing.contains(folder.path)) {
            missing.push_back(folder);
        }
    }
    return missing;
}

FolderSetupTexts folderSetupTexts(bool setupCompleted) {
    if (setupCompleted) {
        return {translate("Monitored Folders"), translate("Done"), false};
    }
    return {translate("Welcome to Kestrune"), translate("Continue"), true};
}

SetupEnding setupEnding(bool setupCompleted, bool wifiNamesEnabled) {
    // The extra step needs both flags false; either one being true finishes the setup directly.
    return setupCompleted || wifiNamesEnabled ? SetupEnding::finish : SetupEnding::showWiFiStep;
}

WiFiSetupButtons wifiSetupButtons(bool namesEnabled, bool permissionGranted) {
    // Names are tested first, so the permission makes no difference while they are off.
    // WiFiNamesSetup::refresh() compares these titles literally to pick each button's action, so a
    // title changed here must change there too.
    if (!namesEnabled) {
        return {{translatable("Not Now")}, translatable("Enable Wi-Fi Names")};
    }
    if (!permissionGranted) {
        return {{translatable("Not Now"), translatable("Location Settings"),
                 translatable("Check Access")},
                std::nullopt};
    }
    return {{}, translatable("Continue")};
}

} // namespace kestrune
