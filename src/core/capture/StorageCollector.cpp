/*
 * Drives a StorageTraversal one step at a time until the walk yields a result, the deadline passes
 * or a stop is requested. The opening helper turns the time allowance into one absolute deadline
 * and lends the open walk to a loop that the measuring function supplies. Both loops ask for an
 * interruption before each step, so a step already running is never cut short. The progressive
 * loop adds bounded batches with pauses between them, and those pauses count against the same
 * deadline.
 */
#include "core/capture/StorageCollector.h"

#include "core/capture/StorageTraversal.h"

#include <algorithm>

namespace kestrune::StorageCollector {

namespace {

constexpr double batchSeconds = 0.025;

// Opens the walk and hands it to `loop` with its deadline; `unavailable` when it cannot open.
template <class Loop>
StorageMeasurementResult walking(std::string_view path, double seconds, std::int64_t entryLimit,
                                 const Clock& clock, FileTreeSystem& system, Loop&& loop) {
    const std::unique_ptr<StorageTraversal> traversal =
        StorageTraversal::make(path, entryLimit, system);
    // No loop has run yet, so a walk that cannot open fails without consulting the stop token or
    // the deadline.
    if (!traversal) {
        return StorageMeasurementFailure::unavailable;
    }
    // The clock is read after the walk has opened, so opening it uses up none of `seconds`. The
    // loop only borrows the traversal, which is destroyed on return.
    return loop(*traversal, clock.continuousNow() + seconds);
}

// What ends a measurement before its next step, if anything.
std::optional<StorageMeasurementFailure> interruption(const std::stop_token& stop,
                                                      const Clock& clock, double deadline) {
    // Tested before the time, so a stopped measurement that is also past its deadline reports
    // `cancelled`.
    if (stop.stop_requested()) {
        return StorageMeasurementFailure::cancelled;
    }
    // Strictly greater: a step may still begin at the exact deadline.
    if (clock.continuousNow() > deadline) {
        return StorageMeasurementFailure::timeLimit;
    }
    return std::nullopt;
}

} // namespace

StorageMeasurementResult measureResult(std::string_view path, double seconds,
                                       std::int64_t entryLimit, std::stop_token stop, Clock& clock,
                                       FileTreeSystem& system) {
    return walking(path, seconds, entryLimit, clock, system,
                   [&](StorageTraversal& traversal, double deadline) -> StorageMeasurementResult {
                       for (;;) {
                           if (auto failure = interruption(stop, clock, deadline)) {
                               return *failure;
                           }
                           if (auto result = traversal.step()) {
                               return std::move(*result);
                           }
                       }
                   });
}

std::optional<FolderSize> measure(std::string_view path, double seconds, std::int64_t entryLimit,
                                  std::stop_token stop, Clock& clock, FileTreeSystem& system) {
    StorageMeasurementResult result =
        measureResult(path, seconds, entryLimit, std::move(stop), clock, system);
    if (auto* size = std::get_if<FolderSize>(&result)) {
        return std::move(*size);
    }
    return std::nullopt;
}

StorageMeasurementResult measureProgressively(std::string_view path, double seconds,
                                              std::int64_t entryLimit, std::int64_t batchEntries,
                                              double pause, std::stop_token stop, Clock& clock,
                                              FileTreeSystem& system) {
    // With 0 or less the inner loop would take no step, and the outer one would only sleep until
    // the deadline.
    const std::int64_t stepsPerBatch = std::max<std::int64_t>(batchEntries, 1);
    return walking(path, seconds, entryLimit, clock, system,
                   [&](StorageTraversal& traversal, double deadline) -> StorageMeasurementResult {
                       for (;;) {
                           if (auto failure = interruption(stop, clock, deadline)) {
                               return *failure;
                           }
                           // Capped by the deadline: at 9.99 with a deadline of 10, the batch ends
                           // at 10 rather than 10.015.
                           const double batchEnd =
                               std::min(clock.continuousNow() + batchSeconds, deadline);
                           for (std::int64_t steps = 0; steps < stepsPerBatch; ++steps) {
                               if (auto failure = interruption(stop, clock, deadline)) {
                                   return *failure;
                               }
                               if (auto result = traversal.step()) {
                                   return std::move(*result);
                               }
                               // Checked after the step, so even a slow step that uses up the
                               // batch has moved the walk forward.
                               if (clock.continuousNow() >= batchEnd) {
                                   break;
                               }
                           }
                           // The pause is not shortened to the time left; a deadline that passes
                           // meanwhile is noticed at the top of the next round.
                           if (!clock.sleep(pause, stop)) {
                               return StorageMeasurementFailure::cancelled;
                           }
                       }
                   });
}

} // namespace kestrune::StorageCollector
