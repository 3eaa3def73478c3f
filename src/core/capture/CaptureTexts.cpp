#include "core/capture/CaptureTexts.h"

#include "core/capture/StorageMeasurementFailure.h"
#include "core/platform/Files.h"
#include "core/platform/PatternReading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

// Longer than any pattern with its longest path.
constexpr std::size_t longestReadBack = 8192;

// Why a storage root has no size: what a storage pattern's {failure} holds.
bool isRootFailure(std::string_view text) {
    if (text == CaptureTexts::notMeasured || text == CaptureTexts::budgetSpent) {
        return true;
    }
    for (const auto& [failure, raw] : RawValues<StorageMeasurementFailure>::table) {
        if (text == raw) {
            return true;
        }
    }
    return false;
}

// A stored pattern and its wording in the person's language for a count.
struct Wording {
    const char* stored;
    std::string (*shown)(unsigned long long count);
    // The pattern's {failure} is one of the reasons a root has no size.
    bool rootFailure = false;
};

template <const char* const& pattern> std::string translated(unsigned long long) {
    return translate(pattern);
}

using namespace CaptureTexts;

// The more particular of two patterns that can read the same text comes first.
const Wording wordings[] = {
    {storageNotAnswering, translated<storageNotAnswering>},
    {storageAwaitingRefresh, translated<storageAwaitingRefresh>},
    {storagePartly,
     [](unsigned long long count) {
         // TRANSLATORS: {folder} is a folder's name; {measured} and {count} are numbers.
         return translatePlural("Storage · {folder}: {measured} of {count} child folder measured. "
                                "Completed measurements are retained; unfinished work continues "
                                "on later checks.",
                                "Storage · {folder}: {measured} of {count} child folders measured. "
                                "Completed measurements are retained; unfinished work continues "
                                "on later checks.",
                                count);
     }},
    {storageNotCompared, translated<storageNotCompared>, true},
    {storageKept, translated<storageKept>, true},
    {measurementsKeptAside, translated<measurementsKeptAside>},
    {bundlesPartly,
     [](unsigned long long count) {
         // TRANSLATORS: {matching} and {count} are numbers.
         return translatePlural(
             "Application storage: {matching} of {count} app bundle has measurements matching "
             "its observed metadata. Remaining measurements will be retried on later checks; "
             "existing sizes are retained with their dates.",
             "Application storage: {matching} of {count} app bundles have measurements matching "
             "their observed metadata. Remaining measurements will be retried on later checks; "
             "existing sizes are retained with their dates.",
             count);
     }},
    {bundleHistoryFailed, translated<bundleHistoryFailed>},
    {folderNotAnsweringStage, translated<folderNotAnsweringStage>},
    {scanningFolder, translated<scanningFolder>},
    {applicationsIncomplete, translated<applicationsIncomplete>},
    {applicationsUnreadable,
     [](unsigned long long count) {
         return translatePlural(
             "Applications: metadata could not be read for {count} app or folder location. This "
             "location is excluded from comparisons.",
             "Applications: metadata could not be read for {count} app or folder locations. These "
             "locations are excluded from comparisons.",
             count);
     }},
    {applicationsTooDeep,
     [](unsigned long long count) {
         return translatePlural(
             "Applications: {count} nested folder was beyond the four-level search limit. This is "
             "a scan boundary, not a permission error; apps deeper inside that folder are not "
             "tracked.",
             "Applications: {count} nested folders were beyond the four-level search limit. This "
             "is a scan boundary, not a permission error; apps deeper inside those folders are "
             "not tracked.",
             count);
     }},
    {applicationsLinksSkipped,
     [](unsigned long long count) {
         return translatePlural("Applications: {count} symbolic link was skipped. Link targets "
                                "are not followed outside the selected folder.",
                                "Applications: {count} symbolic links were skipped. Link targets "
                                "are not followed outside the selected folder.",
                                count);
     }},
    {backgroundUnusable,
     [](unsigned long long count) {
         return translatePlural(
             "Background items: {count} definition could not be read or did not contain valid "
             "metadata. It is excluded from comparisons.",
             "Background items: {count} definitions could not be read or did not contain valid "
             "metadata. They are excluded from comparisons.",
             count);
     }},
    {backgroundEmpty,
     [](unsigned long long count) {
         return translatePlural(
             "Background items: {count} empty property list was skipped because it contains no "
             "service definition. No additional permission is needed for this file.",
             "Background items: {count} empty property lists were skipped because they contain "
             "no service definition. No additional permission is needed for these files.",
             count);
     }},
    {backgroundLinksSkipped,
     [](unsigned long long count) {
         return translatePlural(
             "Background items: {count} symbolic link was skipped; its target is not followed.",
             "Background items: {count} symbolic links were skipped; their targets are not "
             "followed.",
             count);
     }},
    {backgroundUnreadable, translated<backgroundUnreadable>},
    {additionalIncomplete, translated<additionalIncomplete>},
    {selectedNotRegular, translated<selectedNotRegular>},
    {selectedUnreadable, translated<selectedUnreadable>},
    {selectedTooLarge, translated<selectedTooLarge>},
    {selectedReadFailed, translated<selectedReadFailed>},
    {selectedChanged, translated<selectedChanged>},
    {folderNotAnswering, translated<folderNotAnswering>},
    {folderUnavailable, translated<folderUnavailable>},
    {folderNotRestored, translated<folderNotRestored>},
    {captureAbandoned,
     [](unsigned long long count) {
         return translatePlural(
             // TRANSLATORS: {seconds} is a number of seconds; {stage} the step of the observation
             // that was running, as "Scanning Trash…".
             "An observation was abandoned after {seconds} second: “{stage}” didn’t finish.",
             "An observation was abandoned after {seconds} seconds: “{stage}” didn’t finish.",
             count);
     }},
};

std::optional<unsigned long long> countIn(const PatternValues& values) {
    for (const auto& [name, value] : values) {
        unsigned long long count = 0;
        if ((name == "count" || name == "seconds") &&
            std::from_chars(value.data(), value.data() + value.size(), count).ec == std::errc()) {
            return count;
        }
    }
    return std::nullopt;
}

std::string sayAgain(const Wording& wording, const PatternValues& values) {
    // Every name the patterns use; one the stored text did not give stays written as "{name}", so
    // that a translation's mistake shows.
    constexpr std::string_view names[] = {"folder", "failure",  "time", "measured",
                                          "count",  "matching", "name", "scope",
                                          "path",   "seconds",  "stage"};
    std::array<std::string, std::size(names)> said;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        said[i] = "{" + std::string(names[i]) + "}";
        for (const auto& [name, value] : values) {
            if (name == names[i]) {
                // A failure or a capture's step is a marked text of its own.
                said[i] = name == "failure" || name == "stage" ? shownCaptureText(value)
                                                               : std::string(value);
            }
        }
    }
    const std::optional<unsigned long long> count = countIn(values);
    return fillIn(wording.shown(count.value_or(0)), {{names[0], said[0]},
                                                     {names[1], said[1]},
                                                     {names[2], said[2]},
                                                     {names[3], said[3]},
                                                     {names[4], said[4]},
                                                     {names[5], said[5]},
                                                     {names[6], said[6]},
                                                     {names[7], said[7]},
                                                     {names[8], said[8]},
                                                     {names[9], said[9]},
                                                     {names[10], said[10]}});
}

} // namespace

std::string shownCaptureText(std::string_view stored) {
    // gettext's key "" is its catalogue's header. A text longer than any a capture writes is not
    // read back: a damaged journal's could make the readings many.
    if (stored.empty() || stored.size() > longestReadBack) {
        return std::string(stored);
    }
    PatternValues values;
    for (const Wording& wording : wordings) {
        // A folder's name may hold the words that follow it, ": " among them: a reading holds
        // only where each number is one and each root's failure is one of those there are. Asked
        // as each value is read, this also keeps a damaged text's readings few.
        const auto fits = [&wording](const PatternValues& read) {
            return std::ranges::all_of(read, [&wording](const auto& entry) {
                const auto& [name, value] = entry;
                if (name == "count" || name == "measured" || name == "matching" ||
                    name == "seconds") {
                    return !value.empty() &&
                           std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
                }
                return name != "failure" || !wording.rootFailure || isRootFailure(value);
            });
        };
        if (readPattern(wording.stored, stored, values, fits)) {
            return sayAgain(wording, values);
        }
    }
    if (std::optional<std::string> failure = FileError::shown(stored)) {
        return std::move(*failure);
    }
    return translate(std::string(stored).c_str());
}

} // namespace kestrune
