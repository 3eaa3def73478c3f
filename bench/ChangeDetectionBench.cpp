// Comparing two large snapshots and building their events, next to encoding one of them with
// JsonWriter in the journal's form. The comparison runs on every capture; it should cost less
// than writing the snapshot it compares.
#include "core/journal/DiffEngine.h"
#include "core/journal/EventBuilder.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Text.h"
#include "support/CountedRuns.h"
#include "support/SnapshotGenerator.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using bench::SnapshotGenerator;

const std::pair<Snapshot, Snapshot>& pair() {
    static const std::pair<Snapshot, Snapshot> snapshots = [] {
        Text::setLocale("en_US");
        const SnapshotGenerator::Options options; // 300 apps, 200 definitions, 12 × 40 folders
        Snapshot first = SnapshotGenerator::initial(options);
        Snapshot second = SnapshotGenerator::next(first, options, 1);
        return std::pair{std::move(first), std::move(second)};
    }();
    return snapshots;
}

void ChangeDetectionCompare(benchmark::State& state) {
    const auto& [before, after] = pair();
    bench::timeCounted(state, "changes", [&] { return DiffEngine::compare(before, after); });
}

void ChangeDetectionBuildEvents(benchmark::State& state) {
    const auto& [before, after] = pair();
    bench::timeCounted(state, "events", [&] { return EventBuilder::build(before, after); });
}

void ChangeDetectionEncodeSnapshot(benchmark::State& state) {
    const Snapshot& snapshot = pair().second;
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = encodeJson(snapshot);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["snapshot_kB"] = static_cast<double>(size) / 1e3;
}

BENCHMARK(ChangeDetectionCompare)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChangeDetectionBuildEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChangeDetectionEncodeSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
