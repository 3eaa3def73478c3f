// A full progressive capture of a generated home (1,000 bundles, 500 definitions, 12 storage roots
// of about 500,000 entries in all, and the Applications folder as a bundle root) next to the sum
// of its stages run alone in the same run: the inventory, each root's folder report, and the
// bundle search with its measurement. Each run starts from an empty measurement cache, so both do
// the same work; they take turns so that both see the same load on a shared machine.

#include "core/capture/ApplicationsCollector.h"
#include "core/capture/SystemObserver.h"
#include "core/platform/Files.h"
#include "support/InventoryTreeGenerator.h"
#include "support/ManualTiming.h"
#include "support/StorageTreeGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int rootCount = 12;

struct GeneratedHome {
    bench::GeneratedInventory inventory;
    std::deque<bench::GeneratedStorageTree> roots;
    std::int64_t entries = 0;

    GeneratedHome() {
        // Each root: 8 folders of 10 subfolders of 520 files, and one empty folder: 41,770
        // entries, 501,240 in all.
        for (int i = 0; i < rootCount; ++i) {
            roots.emplace_back(bench::StorageTreeShape{
                .topFolders = 8, .subfoldersEach = 10, .filesEach = 520, .bigFolderFiles = 0});
            entries += roots.back().entries();
        }
    }

    ObservationOptions options() const {
        std::vector<std::string> storage;
        for (const auto& root : roots) {
            storage.push_back(root.root());
        }
        storage.push_back(inventory.applications);
        return ObservationOptions::make(std::vector<std::string>{inventory.applications},
                                        std::vector<ObservationOptions::BackgroundRoot>{
                                            {inventory.agents, BackgroundItem::Kind::agent}},
                                        std::move(storage));
    }
};

const GeneratedHome& home() {
    static const GeneratedHome made;
    return made;
}

// A scanner over an empty cache of its own.
struct FreshScanner {
    bench::TemporaryFolder data{"kestrune-capture-bench"};
    ComponentStorageScanner scanner{data.path() + "/storage-measurements.json", 1'000'000};
};

void fullCapture(const ObservationOptions& options) {
    FreshScanner fresh;
    const Snapshot snapshot =
        SystemObserver::captureProgressively(options, &fresh.scanner, [](std::string_view) {});
    if (snapshot.folders.size() != rootCount + bench::bundleCount ||
        !snapshot.coverage.issues.empty()) {
        std::abort();
    }
}

void stagesAlone(const ObservationOptions& options) {
    FreshScanner fresh;
    fresh.scanner.beginCapture();
    ObservationOptions inventory = options;
    inventory.storageRoots.clear();
    benchmark::DoNotOptimize(SystemObserver::capture(inventory));
    for (int i = 0; i < rootCount; ++i) {
        benchmark::DoNotOptimize(
            fresh.scanner.collectFolder(options.storageRoots[i], SystemObserver::perRootSeconds));
    }
    const auto found = ApplicationsCollector::collect({options.storageRoots.back()});
    std::vector<StorageMeasurementItem> items;
    for (const Application& application : found.items) {
        items.push_back(StorageMeasurementItem::application(application));
    }
    const StorageMeasurementReport bundles = fresh.scanner.collect(
        items, SystemObserver::storageBudgetSeconds, SystemObserver::bundleRefreshSeconds);
    if (bundles.measuredCount() != bench::bundleCount) {
        std::abort();
    }
    fresh.scanner.endCapture();
}

void ProgressiveCaptureAgainstItsStages(benchmark::State& state) {
    const ObservationOptions options = home().options();
    // The roots are measured shortest path first; the stages alone take them in that order too.
    ObservationOptions ordered = options;
    std::ranges::stable_sort(ordered.storageRoots, {},
                             [](const std::string& root) { return root.size(); });
    std::ranges::stable_partition(ordered.storageRoots, [&](const std::string& root) {
        return root != home().inventory.applications;
    });
    stagesAlone(ordered); // warms the caches

    bench::PairedRuns runs;
    for (auto _ : state) {
        const double stages = bench::secondsOf([&] { stagesAlone(ordered); });
        const double full = bench::secondsOf([&] { fullCapture(options); });
        state.SetIterationTime(full);
        runs.add(full, stages);
    }
    state.counters["entries"] = static_cast<double>(home().entries);
    // The target for full_vs_stages is at most 1.1.
    runs.report(state, "full", "stages");
}
BENCHMARK(ProgressiveCaptureAgainstItsStages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
