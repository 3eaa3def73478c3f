#pragma once

#include "core/journal/Change.h"
#include "core/journal/FolderSize.h"
#include "core/journal/Snapshot.h"

#include <cstdint>
#include <vector>

// What changed between two snapshots of the same computer. Every function is pure, never fails
// and may run on any thread, also at the same time, on snapshots nobody changes meanwhile. Byte
// differences saturate, so corrupt stored sizes cannot overflow them.
namespace kestrune::DiffEngine {

// Thresholds, in decimal bytes, met when the magnitude of the difference is at least the value.
inline constexpr std::int64_t folderThreshold = 1'000'000'000;
inline constexpr std::int64_t childFolderThreshold = 500'000'000;
inline constexpr std::int64_t trashThreshold = 100'000'000;
inline constexpr std::int64_t diskThreshold = 5'000'000'000;

// The changes from `before` (the earlier snapshot) to `after`, in this order: applications by
// path, background items by path, folders in the order of `after.folders`, Trash folders emptied
// according to the child-folder reports, free space, operating system, then the extra sources.
// Applications and background items take part only under roots that both captures saw and
// outside the excluded paths of either capture; where one snapshot lists a path twice, the first
// entry counts.
std::vector<Change> compare(const Snapshot& before, const Snapshot& after);

// True when a child of the folder other than the folder's own files moved by at least
// childFolderThreshold. Always false for the Trash and when the breakdowns cannot explain the
// change.
bool hasSignificantChildChange(const FolderSize& before, const FolderSize& after);

// A folder whose total stayed under folderThreshold while a child folder changed significantly.
// Always false for the Trash.
bool isContentsChange(const FolderSize& before, const FolderSize& after);

} // namespace kestrune::DiffEngine
