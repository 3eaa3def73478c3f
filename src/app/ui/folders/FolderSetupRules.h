#pragma once

#include "app/access/FolderAccess.h"
#include "app/access/FolderGrant.h"
#include "app/access/RecommendedFolder.h"
#include "app/ui/kit/Theme.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// What the folder setup sheet and its rows show, as plain functions of the model's values.

// The label of a purpose's checkbox, in the reader's language.
std::string purposeLabel(FolderPurpose purpose);
// The purposes a row offers: the grant's available ones, in the fixed order of the purposes.
std::vector<FolderPurpose> shownPurposes(const FolderGrant& grant);
// The recommended folder's title when the grant is for one (exact path), else the folder's name.
std::string folderRowTitle(const std::string& path,
                           const std::vector<RecommendedFolder>& recommended);

struct FolderStatusLook {
    std::string text;
    Adaptive colour;
    bool operator==(const FolderStatusLook&) const = default;
};
// "Ready", "Needs access" or "Not checked" (also for no status at all), in the reader's language.
FolderStatusLook folderStatusLook(std::optional<FolderAccess::AccessStatus> status);

// What is running that holds the sheet's controls back.
struct FolderSetupActivity {
    // An approval, access check or add started from the sheet.
    bool requesting = false;
    bool checkingAccess = false;
    bool scanning = false;
    bool saving = false;
};
struct FolderSetupControls {
    // Checks, adds, approvals and purpose switches.
    bool editingDisabled = false;
    // Stopping a folder's monitoring and ending the setup: a capture does not hold them back.
    bool removalDisabled = false;
    bool operator==(const FolderSetupControls&) const = default;
};
FolderSetupControls folderSetupControls(FolderSetupActivity activity);

// The recommended folders, in order, that no grant has (standardized path, exact) and that exist
// on this computer: approving a folder that is not there would leave the person in the panel.
std::vector<RecommendedFolder> missingRecommended(const std::vector<RecommendedFolder>& recommended,
                                                  const std::vector<FolderGrant>& grants,
                                                  const std::set<std::string>& existing);

// In the reader's language.
struct FolderSetupTexts {
    std::string title;
    std::string endButton;
    // "You can finish setup later." is shown.
    bool finishLater = false;
    bool operator==(const FolderSetupTexts&) const = default;
};
FolderSetupTexts folderSetupTexts(bool setupCompleted);

// What the ending button does: the Wi-Fi names step comes only at the end of a first setup with
// names off.
enum class SetupEnding { finish, showWiFiStep };
SetupEnding setupEnding(bool setupCompleted, bool wifiNamesEnabled);

// The button row of the Wi-Fi names step. The titles are English, which tells the buttons apart;
// they are shown through translate().
struct WiFiSetupButtons {
    std::vector<std::string> leading;
    // The prominent button at the trailing edge, if any.
    std::optional<std::string> trailing;
    bool operator==(const WiFiSetupButtons&) const = default;
};
WiFiSetupButtons wifiSetupButtons(bool namesEnabled, bool permissionGranted);

} // namespace kestrune
