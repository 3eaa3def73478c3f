#pragma once

#include "app/access/RecommendedFolder.h"
#include "core/capture/FolderInspection.h"
#include "core/journal/Journal.h"
#include "core/platform/Date.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the folder-sizes inspector shows, as plain values: the folders it lists, the snapshot it
// compares with, the size cells and the tooltips of its rows. Widget-free, tested as tables.
namespace kestrune::FolderInspector {

// The comparison sources besides a saved snapshot's identifier.
inline constexpr std::string_view latestOnly = "none";
inline constexpr std::string_view previousCapture = "previous";

// The path without trailing "/", except "/" itself, so "/a/" and "/a" are one folder.
std::string normalisedPath(std::string_view path);

// The label of a root folder: the title folder setup gives a recommended folder ("Your
// applications"), else the last component, with the Trash and the launchd folders named for what
// they hold.
std::string displayName(std::string_view path,
                        const std::vector<RecommendedFolder>& recommended = {});

// The labels of listed roots, by path: displayName(), except that roots whose labels would read
// alike ("applications" twice) are labelled by the shortest ends of their paths that tell them
// apart (distinguishingNames()).
std::map<std::string, std::string> rootLabels(const std::vector<std::string>& paths,
                                              const std::vector<RecommendedFolder>& recommended);

// The folders of the all-folders mode: the granted roots with a purpose, the folder-storage
// roots and the recorded folders below none of them, each once, by label (rootLabels()) and then
// by path so that equal names keep one order. A granted "/" holds every folder.
std::vector<std::string> rootPaths(const std::vector<std::string>& grantRoots,
                                   const Snapshot* latest,
                                   const std::vector<RecommendedFolder>& recommended = {});

// The tree a snapshot recorded for a listed root, whether it was recorded with a trailing "/".
std::optional<FolderInspectionNode> recordedRoot(const std::string& path, const Snapshot& snapshot);

// The snapshot the latest one is compared with: the capture before it for "previous", the saved
// snapshot of that identifier, else none.
const Snapshot* comparisonSnapshot(const Journal& journal, std::string_view comparison);

bool comparing(bool eventMode, std::string_view comparison);

// The source that follows the workspace's selected saved snapshot; never "none".
std::string syncedComparison(const Baseline* selected);

// A capture or measurement time, or "Date not recorded".
std::string dateText(const std::optional<Date>& date);

// The magnitude in decimal units with `decimals` digits after a full stop, the unit chosen before
// rounding: 999,950 with 1 is "1000.0 KB".
std::string compactBytes(std::int64_t bytes, int decimals);

// One size cell: its three forms, from the full byte count to the shortest.
struct SizeCell {
    std::array<std::string, 3> candidates;
    // Whether there is an amount at all (else every form is "—").
    bool known = false;

    const std::string& full() const { return candidates[0]; }
    bool operator==(const SizeCell&) const = default;
};

// The cell of a value, else "≥ " and the subtotal, else "—"; a signed cell carries "+" or "−".
SizeCell sizeCell(std::optional<std::int64_t> value, std::optional<std::int64_t> subtotal,
                  bool isSigned);

// The first form whose width fits, else the shortest.
std::size_t fittingForm(const SizeCell& cell, int width,
                        const std::function<int(const std::string&)>& widthOf);

// new − old (saturating) when both are known.
std::optional<std::int64_t> change(std::optional<std::int64_t> old,
                                   std::optional<std::int64_t> now);

// A row's tooltip: the first line, the two sides with their dates and the issue (the last line
// empty without one). A side without a date of its own takes its fallback, else reads "Date not
// recorded".
std::string details(const std::string& firstLine, FolderInspectionNodeRef old,
                    FolderInspectionNodeRef now, const std::optional<Date>& oldFallback,
                    const std::optional<Date>& nowFallback);

// The note of an open root without child rows.
std::string noRowsNote(FolderInspectionNodeRef old, FolderInspectionNodeRef now);

// The newer side's issue, else the older one's, in the reader's language where the catalogue
// knows it (issues are recorded in English).
std::optional<std::string> issue(FolderInspectionNodeRef old, FolderInspectionNodeRef now);

// The name a child is shown by: the direct files' group (recorded under its English name) in the
// reader's language, any other child as it is named.
std::string shownName(std::string_view name, bool isFileGroup);

// True for the direct-files group whose change can be opened.
bool isDirectFilesToggle(bool comparing, const FolderInspectionRow& row);

// "Name, 1.2 MB, expanded": the newer size without subtotal, "—" when absent.
std::string rootAccessibleLabel(const std::string& name, FolderInspectionNodeRef now,
                                bool expanded);

} // namespace kestrune::FolderInspector
