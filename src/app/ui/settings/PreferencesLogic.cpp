/*
 * Holds the settings window's decisions as plain functions of their arguments: which panes appear,
 * what the labels say and when buttons are enabled. PreferencesView calls them whenever it builds
 * or redraws itself. Only SettingsWorkState::of() reads the model; it copies the flags once, so
 * the enabling rules can be worked out from a plain value.
 */
#include "app/ui/settings/PreferencesLogic.h"

#include "app/model/AppModel.h"
#include "app/ui/kit/Formats.h"
#include "core/platform/Translate.h"

#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace kestrune {

std::vector<PreferencesSection> preferencesSections(bool hasUpdater) {
    using enum PreferencesSection;
    std::vector<PreferencesSection> sections = {monitoredFolders, observation, recordingAndPrivacy,
                                                memoryHistory};
    if (hasUpdater) {
        sections.push_back(appUpdates);
    }
    // Appended after the optional updates pane so that the order matches the enum: ten sections
    // without an updater, eleven with one.
    sections.insert(sections.end(), {connectionHistory, additionalHistory, environmentHistory,
                                     batteryHistory, readingAndTimeWindow, history});
    return sections;
}

// A manual schedule gives one line and ignores nextCapture. Any other gives the reminder to keep
// the application running, preceded by the due date when one is known.
std::vector<std::string> scheduleFooter(CaptureSchedule schedule, std::optional<Date> nextCapture,
                                        const icu::TimeZone& zone) {
    if (schedule == CaptureSchedule::manual) {
        return {translate("Use Check Now to capture manually.")};
    }
    std::vector<std::string> lines;
    if (nextCapture) {
        // TRANSLATORS: {date} is a date and time, as "Dec 17, 2026, 9:41 AM".
        lines.push_back(fillIn(translate("Next capture due: {date}"),
                               {{"date", Formats::abbreviatedDateTime(*nextCapture, zone)}}));
    }
    lines.push_back(translate("Keep Kestrune running to record changes."));
    return lines;
}

std::vector<std::string> scheduleFooter(CaptureSchedule schedule, std::optional<Date> nextCapture) {
    // createDefault() hands over a new object that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return scheduleFooter(schedule, nextCapture, *zone);
}

// Size 13 counts as 100%. The size becomes a double before the division, so the fraction survives
// until the rounding: 15 / 13 * 100 is 115.38 and gives 115, and 14 gives 107.69, so 108.
std::int64_t listingPercentage(std::int64_t size) {
    return std::llround(static_cast<double>(size) / 13.0 * 100.0);
}

std::string listingTextLabel(std::int64_t size) {
    // TRANSLATORS: {percent} is a whole number, as "115": the listings' text size against the
    // default.
    return fillIn(translate("Listing text: {percent}%"),
                  {{"percent", std::to_string(listingPercentage(size))}});
}

SettingsWorkState SettingsWorkState::of(const AppModel& model) {
    return {.loaded = model.loaded(),
            .isSaving = model.isSaving(),
            .isPreparingSnapshot = model.isPreparingSnapshot(),
            .isReadingImport = model.isReadingImport(),
            .saveSnapshotPresented = model.saveSnapshotPresented(),
            .isCheckingRecommendedAccess = model.isCheckingRecommendedAccess(),
            .busy = model.busy()};
}

// A default-made state disables both buttons, since loaded starts false and busy starts true.
bool monitoredFoldersEnabled(const SettingsWorkState& state) {
    return state.loaded && !state.isSaving && !state.isPreparingSnapshot &&
           !state.isReadingImport && !state.saveSnapshotPresented &&
           !state.isCheckingRecommendedAccess;
}

bool importRecentHistoryEnabled(const SettingsWorkState& state) {
    return !state.busy;
}

bool importSheetShownHere(bool importPresented, bool importInSettings) {
    return importPresented && importInSettings;
}

std::string searchShortcutValue(bool shortcutAvailable) {
    // TRANSLATORS: the keys as the desktop names them in your language.
    return shortcutAvailable ? translate("Ctrl+Shift+Space")
                             : translate("Shortcut unavailable; use the tray icon or Search "
                                         "History…");
}

} // namespace kestrune
