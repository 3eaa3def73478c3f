// The storage walk over a generated tree of about 500,000 entries, single-threaded with a warm
// cache, next to `du -s --apparent-size` over the same tree in the same run, and the longest
// single step inside a folder of 200,000 files. The tree is removed when the program ends.

#include "core/capture/StorageTraversal.h"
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

// The fastest of several runs of `body`, by elapsed and by processor time.
struct Fastest {
    double elapsed = std::numeric_limits<double>::infinity();
    double processor = std::numeric_limits<double>::infinity();

    template <class Body> double run(Body&& body) {
        const double processorStart = processorSeconds();
        const auto start = Clock::now();
        body();
        const double took = seconds(Clock::now() - start);
        elapsed = std::min(elapsed, took);
        processor = std::min(processor, processorSeconds() - processorStart);
        return took;
    }
};

// The walk and du take turns, so that both see the same load on a shared machine. The time shown
// is the walk's; the counters compare the fastest run of each.
void StorageWalkAgainstDu(benchmark::State& state) {
    const double entries = static_cast<double>(tree().entries());
    Fastest walked;
    Fastest measuredByDu;
    du(tree().root()); // warms the caches
    for (auto _ : state) {
        measuredByDu.run([] { du(tree().root()); });
        state.SetIterationTime(walked.run([] { walk(tree().root(), tree().entries()); }));
    }
    state.counters["entries"] = entries;
    state.counters["walk_entries_per_s"] = entries / walked.elapsed;
    state.counters["du_entries_per_s"] = entries / measuredByDu.elapsed;
    state.counters["walk_entries_per_processor_s"] = entries / walked.processor;
    state.counters["du_entries_per_processor_s"] = entries / measuredByDu.processor;
    // Above 1 when the walk gets through more entries per second than du.
    state.counters["walk_vs_du"] = measuredByDu.elapsed / walked.elapsed;
    state.counters["walk_vs_du_processor"] = measuredByDu.processor / walked.processor;
}
BENCHMARK(StorageWalkAgainstDu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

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
