#pragma once

#include "core/platform/Translate.h"

#include <string>
#include <string_view>

// The texts a capture writes into what it stores (coverage issues and notes, a background item's
// relationship to an application, a report's type, a configuration's label, a version that is not
// known) keep their English words in every language; a view shows them through shownCaptureText.
// A stored text with values is made with fillIn from one of these patterns, which the person's
// language reads back.
namespace kestrune::CaptureTexts {

// TRANSLATORS: {folder} is a folder's name; {failure} a sentence saying why it was not measured.
inline constexpr const char* storageNotCompared =
    translatable("Storage · {folder}: {failure} No size comparison was made.");
// TRANSLATORS: {folder} is a folder's name; {failure} a sentence saying why it was not measured.
inline constexpr const char* storageKept = translatable(
    "Storage · {folder}: {failure} Earlier sizes are preserved; no partial total is compared.");
// TRANSLATORS: {folder} is a folder's name; {time} a time of day, as "14:02".
inline constexpr const char* storageNotAnswering =
    translatable("Storage · {folder}: not answering since {time}. Earlier sizes are preserved; no "
                 "partial total is compared.");
// TRANSLATORS: {folder} is a folder's name.
inline constexpr const char* storageAwaitingRefresh =
    translatable("Storage · {folder}: Some child-folder sizes are awaiting refresh. The displayed "
                 "total retains their earlier dated measurements.");
// Plural by {count}.
inline constexpr const char* storagePartly =
    "Storage · {folder}: {measured} of {count} child folders measured. Completed measurements are "
    "retained; unfinished work continues on later checks.";
// TRANSLATORS: {name} is the name the unreadable file was kept under.
inline constexpr const char* measurementsKeptAside =
    translatable("Earlier storage measurements couldn’t be read. They were kept as “{name}” and "
                 "measuring started again.");
// Plural by {count}.
inline constexpr const char* bundlesPartly =
    "Application storage: {matching} of {count} app bundles have measurements matching their "
    "observed metadata. Remaining measurements will be retried on later checks; existing sizes "
    "are retained with their dates.";
// TRANSLATORS: {failure} is a sentence saying what went wrong.
inline constexpr const char* bundleHistoryFailed =
    translatable("Application size history could not be read or saved. Existing data was "
                 "preserved. {failure}");
// TRANSLATORS: {folder} is a folder's path.
inline constexpr const char* applicationsIncomplete =
    translatable("Applications: incomplete access or scan limit at {folder}. Changes in this "
                 "location are paused.");
// Plural by {count}.
inline constexpr const char* applicationsUnreadable =
    "Applications: metadata could not be read for {count} app or folder locations. These "
    "locations are excluded from comparisons.";
inline constexpr const char* applicationsTooDeep =
    "Applications: {count} nested folders were beyond the four-level search limit. This is a scan "
    "boundary, not a permission error; apps deeper inside those folders are not tracked.";
inline constexpr const char* applicationsLinksSkipped =
    "Applications: {count} symbolic links were skipped. Link targets are not followed outside the "
    "selected folder.";
inline constexpr const char* backgroundUnusable =
    "Background items: {count} definitions could not be read or did not contain valid metadata. "
    "They are excluded from comparisons.";
inline constexpr const char* backgroundEmpty =
    "Background items: {count} empty property lists were skipped because they contain no service "
    "definition. No additional permission is needed for these files.";
inline constexpr const char* backgroundLinksSkipped =
    "Background items: {count} symbolic links were skipped; their targets are not followed.";
// TRANSLATORS: {folder} is a folder's path.
inline constexpr const char* backgroundUnreadable =
    translatable("Background items: cannot completely read {folder}. Changes in this location are "
                 "paused.");
// TRANSLATORS: {scope} is the file or folder an additional history source reads.
inline constexpr const char* additionalIncomplete = translatable(
    "Additional history: could not completely inspect {scope}. No comparison was made.");
// TRANSLATORS: {path} is a file the person chose.
inline constexpr const char* selectedNotRegular =
    translatable("Selected file is not a local regular file: {path}");
// TRANSLATORS: {path} is a file the person chose.
inline constexpr const char* selectedUnreadable =
    translatable("Selected file could not be read: {path}");
// TRANSLATORS: {path} is a file the person chose.
inline constexpr const char* selectedTooLarge =
    translatable("Selected file is not a local regular file under 1 MB: {path}");
// TRANSLATORS: {path} is a file the person chose.
inline constexpr const char* selectedReadFailed = translatable("Selected file read failed: {path}");
// TRANSLATORS: {path} is a file the person chose.
inline constexpr const char* selectedChanged =
    translatable("Selected file changed while being read: {path}");

// The app's own coverage issues: folder access it could not use, a capture it gave up on.
// TRANSLATORS: {path} is a folder's path.
inline constexpr const char* folderNotRestored =
    translatable("Couldn’t restore access to {path}. Choose the folder again in Settings.");
// TRANSLATORS: {path} is a folder's path.
inline constexpr const char* folderUnavailable =
    translatable("Folder access is unavailable for {path}. Recheck access in Monitored Folders.");
// TRANSLATORS: {path} is a folder's path; {time} a time of day, as "14:02".
inline constexpr const char* folderNotAnswering =
    translatable("Folder access · {path}: not answering since {time}. Nothing in it was observed.");
// Plural by {seconds}; {stage} is the step that was running, as "Checking…".
inline constexpr const char* captureAbandoned =
    "An observation was abandoned after {seconds} seconds: “{stage}” didn’t finish.";

// A running capture's stages are reported in English, so that the one running when a capture is
// given up is stored as the other texts are; the windows show them through shownCaptureText.
// TRANSLATORS: {folder} is the name of a folder being measured.
inline constexpr const char* scanningFolder = translatable("Scanning {folder}…");
// TRANSLATORS: {folder} is the name of a folder being measured.
inline constexpr const char* folderNotAnsweringStage = translatable("{folder} is not answering…");

// Why a storage root has no size, in the sentences above.
inline constexpr const char* notMeasured =
    translatable("Could not completely read or save this folder.");
inline constexpr const char* budgetSpent =
    translatable("The overall storage scan was paused or reached its time limit.");

inline constexpr const char* unknownVersion = translatable("Unknown version");

} // namespace kestrune::CaptureTexts

namespace kestrune {

// A text a capture stored, in the person's language: one made from a pattern above is read back
// and said again with its values (a sentence among them said the same way, a folder or file as
// it is); any other marked text is looked up whole; an unknown one stays as stored.
std::string shownCaptureText(std::string_view stored);

} // namespace kestrune
