#pragma once

#include "app/model/CaptureSchedule.h"
#include "core/platform/Date.h"

#include <unicode/timezone.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class AppModel;

// What the settings window shows, decided without widgets.

// The sections of the form, top to bottom.
enum class PreferencesSection {
    monitoredFolders,
    observation,
    recordingAndPrivacy,
    memoryHistory,
    appUpdates,
    connectionHistory,
    additionalHistory,
    environmentHistory,
    batteryHistory,
    readingAndTimeWindow,
    history,
};

// Without an update controller its section is left out and the panes close up.
std::vector<PreferencesSection> preferencesSections(bool hasUpdater);

// The lines under the schedule picker, in the time zone the dates are shown in.
std::vector<std::string> scheduleFooter(CaptureSchedule schedule, std::optional<Date> nextCapture,
                                        const icu::TimeZone& zone);
std::vector<std::string> scheduleFooter(CaptureSchedule schedule, std::optional<Date> nextCapture);

// The listing text size as a whole percentage of the default size.
std::int64_t listingPercentage(std::int64_t size);
std::string listingTextLabel(std::int64_t size);

// The model's work flags the two buttons depend on.
struct SettingsWorkState {
    bool loaded = false;
    bool isSaving = false;
    bool isPreparingSnapshot = false;
    bool isReadingImport = false;
    bool saveSnapshotPresented = false;
    bool isCheckingRecommendedAccess = false;
    bool busy = true;

    static SettingsWorkState of(const AppModel& model);
};

// A capture under way or the folder sheet already open do not disable the folder button.
bool monitoredFoldersEnabled(const SettingsWorkState& state);
bool importRecentHistoryEnabled(const SettingsWorkState& state);

// The import preview opens in the settings window only when a preview started there asks for it.
bool importSheetShownHere(bool importPresented, bool importInSettings);

// The value of the search-shortcut line.
std::string searchShortcutValue(bool shortcutAvailable);

} // namespace kestrune
