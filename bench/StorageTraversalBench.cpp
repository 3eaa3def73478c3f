// The storage walk over a generated tree of about 500,000 entries with a warm cache, next to
// `du -s --apparent-size` over the same tree in the same run, bare and as the program's drivers
// step it; and the longest single step inside a folder of 200,000 files. The tree is removed when
// the program ends.
//
// Target: at least 1.1× du's speed in elapsed time on a quiet machine, which is what a person
// waiting for a capture sees, for every driver and both shapes (the whole tree of many small
// folders; its one folder of 200,000 files). The walk runs on a thread of its own up to 8,192
// entries ahead of the steps, and reads a large folder's statuses on two helpers beside it, so
// its processor time is about du's, a little more (both make one status call per entry, almost
// all of it the kernel's); the counters state it beside the elapsed time. The progressive driver
// pauses 1 ms after every 1,024 steps, as a capture asks of it: about half a second in the whole
// tree, during which the walk goes on reading ahead. It is the driver a capture runs.

#include "core/capture/StorageCollector.h"
#include "core/capture/StorageTraversal.h"
#include "core/capture/SystemObserver.h"
#include "core/platform/Clock.h"
#include "support/ManualTiming.h"
#include "support/StorageTreeGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Clock = std::chrono::steady_clock;

bench::GeneratedStorageTree& tree() {
    static bench::GeneratedStorageTree instance;
    return instance;
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// How the walk is driven: the traversal stepped bare; as a capture's inventory drives it, its
// stop token and budget checked before every step; as a capture without the scanner drives it,
// in batches of 1,024 steps with a pause between them.
enum class Driver { bare, budgeted, progressive };

// Walks `path` to its end as `driver` does; aborts unless it succeeds.
void walkDriven(const std::string& path, Driver driver) {
    constexpr double noBudget = 1e9;
    StorageMeasurementResult result = StorageMeasurementFailure::unavailable;
    if (driver == Driver::budgeted) {
        result = StorageCollector::measureResult(
            path, noBudget, SystemObserver::progressiveWalkEntryLimit, {}, systemClock());
    } else {
        result = StorageCollector::measureProgressively(
            path, noBudget, SystemObserver::progressiveWalkEntryLimit,
            SystemObserver::progressiveWalkBatch, SystemObserver::progressiveWalkPause, {},
            systemClock());
    }
    if (!std::holds_alternative<FolderSize>(result)) {
        std::abort();
    }
    benchmark::DoNotOptimize(std::get<FolderSize>(result).bytes);
}

// Walks `path` to its end; aborts unless it succeeds after `entries` entries.
void walk(const std::string& path, std::int64_t entries) {
    auto traversal = StorageTraversal::make(path, std::numeric_limits<std::int64_t>::max());
    std::optional<StorageMeasurementResult> result;
    while (!(result = traversal->step())) {
    }
    if (!std::holds_alternative<FolderSize>(*result) || traversal->count() != entries) {
        std::abort();
    }
    benchmark::DoNotOptimize(std::get<FolderSize>(*result).bytes);
}

void du(const std::string& path) {
    const std::string command = "du -s --apparent-size '" + path + "' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::abort();
    }
}

// Processor seconds (user and system) of this process and of its finished children: on a shared
// machine they vary less than the elapsed time.
double processorSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
            total += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        }
    }
    return total;
}

// Several runs of `body`, by elapsed and by processor time.
struct Runs {
    std::vector<double> elapsed;
    std::vector<double> processor;

    template <class Body> double run(Body&& body) {
        const double processorStart = processorSeconds();
        const auto start = Clock::now();
        body();
        const double took = seconds(Clock::now() - start);
        elapsed.push_back(took);
        processor.push_back(processorSeconds() - processorStart);
        return took;
    }
    double medianElapsed() const { return bench::medianAndWorst(elapsed).median; }
    double medianProcessor() const { return bench::medianAndWorst(processor).median; }
};

// The walk and du take turns, so that both see the same load on a shared machine. The time shown
// is the walk's; the counters compare the median run of each, and the pairs' ratios, the median
// and the worst (the lowest).
// Arguments: the driver (0 bare, 1 budgeted, 2 progressive) and the root (0 the whole tree, 1 its
// folder of 200,000 files, whose file sizes the walk lists); target ≥ 1.1× du's speed.
void StorageWalkAgainstDu(benchmark::State& state) {
    const bool bigFolder = state.range(1) == 1;
    const std::string root = bigFolder ? tree().bigFolder() : tree().root();
    const std::int64_t walked = bigFolder ? tree().bigFolderFiles() : tree().entries();
    const double entries = static_cast<double>(walked);
    const auto driver = static_cast<Driver>(state.range(0));
    Runs walkTimes;
    Runs measuredByDu;
    std::vector<double> ratios;
    du(root); // warms the caches
    for (auto _ : state) {
        const double byDu = measuredByDu.run([&] { du(root); });
        const double took = walkTimes.run([&] {
            if (driver == Driver::bare) {
                walk(root, walked);
            } else {
                walkDriven(root, driver);
            }
        });
        state.SetIterationTime(took);
        ratios.push_back(byDu / took);
    }
    std::ranges::sort(ratios);
    state.counters["median_walk_vs_du"] = bench::medianAndWorst(ratios).median;
    state.counters["worst_walk_vs_du"] = ratios.front();
    state.counters["goal_walk_vs_du"] = 1.1;
    state.counters["entries"] = entries;
    state.counters["walk_entries_per_s"] = entries / walkTimes.medianElapsed();
    state.counters["du_entries_per_s"] = entries / measuredByDu.medianElapsed();
    state.counters["walk_entries_per_processor_s"] = entries / walkTimes.medianProcessor();
    state.counters["du_entries_per_processor_s"] = entries / measuredByDu.medianProcessor();
    // Above 1 when the walk gets through more entries per second than du.
    state.counters["walk_vs_du"] = measuredByDu.medianElapsed() / walkTimes.medianElapsed();
    state.counters["walk_vs_du_processor"] =
        measuredByDu.medianProcessor() / walkTimes.medianProcessor();
}
BENCHMARK(StorageWalkAgainstDu)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({2, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// Every step of a walk of the big folder timed alone. On a shared machine the longest one is
// mostly the scheduler's doing, so the 99.99th percentile is reported beside it.
void StorageWalkLongestStep(benchmark::State& state) {
    std::vector<double> steps;
    for (auto _ : state) {
        auto traversal = StorageTraversal::make(tree().bigFolder(), 1'000'000);
        double iteration = 0;
        for (;;) {
            const auto start = Clock::now();
            std::optional<StorageMeasurementResult> result = traversal->step();
            const double elapsed = seconds(Clock::now() - start);
            // The result (with its 200,000 file sizes) is freed after the clock stopped.
            steps.push_back(elapsed);
            iteration += elapsed;
            if (result) {
                break;
            }
        }
        state.SetIterationTime(iteration);
    }
    std::ranges::sort(steps);
    const auto percentile = [&](double fraction) {
        return steps[static_cast<std::size_t>(fraction * static_cast<double>(steps.size() - 1))];
    };
    state.counters["longest_step_us"] = steps.back() * 1e6;
    state.counters["p99_99_step_us"] = percentile(0.9999) * 1e6;
    state.counters["median_step_us"] = percentile(0.5) * 1e6;
}
BENCHMARK(StorageWalkLongestStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
