// The package history of a capture: dpkg's status file of 5,000 packages (the shared generator's,
// shaped like a desktop's: about 895 bytes a stanza, 58 % "Multi-Arch: same") read into a report,
// next to reading the same file and splitting it at blank lines, which is the least any reader
// does; and two such reports compared, with 400 packages upgraded, into changes and then into
// events.
#include "core/capture/AdditionalObservations.h"
#include "core/journal/EventBuilder.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "core/platform/TextSort.h"
#include "support/CountedRuns.h"
#include "support/DpkgStatusGenerator.h"
#include "support/ManualTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int packageCount = 5000;
constexpr int upgradeCount = 400;

// The dpkg database folder holding the generated status file, in dpkg's order or interleaved.
const std::string& statusFolder(bool interleaved = false) {
    static const bench::TemporaryFolder sorted("kestrune-dpkg");
    static const bench::TemporaryFolder mixed("kestrune-dpkg-interleaved");
    static const bool written = [] {
        Files::writeAtomically(Paths::appending(sorted.path(), "status"),
                               bench::dpkgStatusText(bench::dpkgPackages(packageCount)));
        Files::writeAtomically(Paths::appending(mixed.path(), "status"),
                               bench::dpkgStatusText(bench::dpkgPackages(packageCount, 1, true)));
        return true;
    }();
    (void)written;
    return interleaved ? mixed.path() : sorted.path();
}

void readDpkgScope(benchmark::State& state, const std::string& folder) {
    std::size_t items = 0;
    for (auto _ : state) {
        const MetadataReport report = AdditionalObservations::dpkgPackages(folder);
        if (!report.complete) {
            state.SkipWithError("the generated status file was not read completely");
        }
        items = report.items.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["packages"] = static_cast<double>(items);
}

void PackageHistoryDpkgScope(benchmark::State& state) {
    readDpkgScope(state, statusFolder());
}

// Entries whose paths arrive out of order: no target, it watches the sort that most status files
// do not need.
void PackageHistoryDpkgScopeInterleaved(benchmark::State& state) {
    readDpkgScope(state, statusFolder(true));
}

// Baseline: the same file read in one piece and split into its stanzas.
void PackageHistoryStatusReadAndSplit(benchmark::State& state) {
    const std::string path = Paths::appending(statusFolder(), "status");
    std::size_t stanzas = 0;
    for (auto _ : state) {
        const Bytes bytes = Files::readBounded(path, AdditionalObservations::dpkgStatusByteLimit);
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::vector<std::string_view> split;
        for (std::size_t end = text.find("\n\n"); !text.empty(); end = text.find("\n\n")) {
            split.push_back(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        }
        stanzas = split.size();
        benchmark::DoNotOptimize(split);
    }
    state.counters["stanzas"] = static_cast<double>(stanzas);
}

// Two captures' reports of 5,000 packages, the later with 400 of them upgraded.
const std::pair<Snapshot, Snapshot>& upgrade() {
    static const std::pair<Snapshot, Snapshot> snapshots = [] {
        Text::setLocale("en_US");
        MetadataReport before{"/var/lib/dpkg/status", {}, true, std::nullopt};
        for (int i = 0; i < packageCount; ++i) {
            const std::string name = "package-" + std::to_string(i);
            before.items.push_back(ObservedMetadata::make(ObservedMetadata::Kind::package,
                                                          "/var/lib/dpkg/info/" + name + ".list",
                                                          name, "1." + std::to_string(i) + "-1"));
        }
        Text::sortByCodePoints(before.items, [](const ObservedMetadata& item) -> std::string_view {
            return item.path;
        });
        MetadataReport after = before;
        for (int i = 0; i < upgradeCount; ++i) {
            after.items[static_cast<std::size_t>(i) * (packageCount / upgradeCount)].value +=
                "+deb12u1";
        }
        Snapshot first;
        first.additionalReports = std::vector<MetadataReport>{std::move(before)};
        Snapshot second;
        second.additionalReports = std::vector<MetadataReport>{std::move(after)};
        return std::pair{std::move(first), std::move(second)};
    }();
    return snapshots;
}

void PackageHistoryCompare(benchmark::State& state) {
    const auto& [before, after] = upgrade();
    bench::timeCounted(state, "changes", [&] {
        return AdditionalObservations::compare(before.additionalReports, after.additionalReports);
    });
}

void PackageHistoryBuildEvents(benchmark::State& state) {
    const auto& [before, after] = upgrade();
    bench::timeCounted(state, "events", [&] { return EventBuilder::build(before, after); });
}

BENCHMARK(PackageHistoryDpkgScope)->Unit(benchmark::kMillisecond);
BENCHMARK(PackageHistoryDpkgScopeInterleaved)->Unit(benchmark::kMillisecond);
BENCHMARK(PackageHistoryStatusReadAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(PackageHistoryCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(PackageHistoryBuildEvents)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
