#pragma once

#include "core/capture/StorageMeasurementFailure.h"
#include "core/journal/FolderSize.h"
#include "core/platform/Clock.h"
#include "core/platform/FileTree.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

// One-shot measurements of a folder tree, each driving one StorageTraversal to its end. Time
// limits use the clock's continuous time; cancellation is `stop`, checked before every step.
// They run on the caller's thread and block it until they end.
namespace kestrune::StorageCollector {

// The root's FolderSize, or `unavailable` when no walk can be started, `cancelled` once stop is
// requested, `timeLimit` once the clock has passed `seconds` from the start, or the walk's own
// failure.
StorageMeasurementResult measureResult(std::string_view path, double seconds,
                                       std::int64_t entryLimit, std::stop_token stop = {},
                                       Clock& clock = systemClock(),
                                       FileTreeSystem& system = FileTreeSystem::real());

// measureResult with every failure as nothing.
std::optional<FolderSize> measure(std::string_view path, double seconds, std::int64_t entryLimit,
                                  std::stop_token stop = {}, Clock& clock = systemClock(),
                                  FileTreeSystem& system = FileTreeSystem::real());

// measureResult in batches that give other work room: each batch takes at most
// max(1, batchEntries) steps and ends early once 25 milliseconds have passed, and `pause` seconds
// are slept after it. A stop during the pause gives `cancelled`. Meant for a background thread.
StorageMeasurementResult measureProgressively(std::string_view path, double seconds,
                                              std::int64_t entryLimit, std::int64_t batchEntries,
                                              double pause, std::stop_token stop = {},
                                              Clock& clock = systemClock(),
                                              FileTreeSystem& system = FileTreeSystem::real());

} // namespace kestrune::StorageCollector
