// The package history of a capture: dpkg's status file of 5,000 packages read into a report, next
// to reading the same file and splitting it at blank lines, which is the least any reader does;
// and two such reports compared, with 400 packages upgraded, into changes and then into events.
#include "core/capture/AdditionalObservations.h"
#include "core/journal/EventBuilder.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "core/platform/TextSort.h"
#include "support/CountedRuns.h"
#include "support/ManualTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int packageCount = 5000;
constexpr int upgradeCount = 400;

// Stanzas as dpkg writes them: long dependency lists, multi-line descriptions, conffiles, and
// about half the libraries "Multi-Arch: same", some for a second architecture. dpkg keeps them
// sorted by package name, then architecture; `interleaved` leaves libraries and tools alternating
// instead, so that the entries' paths arrive far from their order.
std::string statusText(std::uint64_t seed, bool interleaved) {
    std::mt19937_64 random(seed);
    struct Stanza {
        std::string name;
        std::string architecture;
        std::string text;
    };
    std::vector<Stanza> stanzas;
    stanzas.reserve(packageCount);
    for (int i = 0; i < packageCount; ++i) {
        const bool library = i % 2 == 0;
        const bool foreign = i % 40 == 0;
        const std::string name =
            (library ? "lib" : "") + std::string("package-") + std::to_string(i % 4900);
        const std::string architecture = foreign ? "i386" : "amd64";
        std::string text;
        text += "Package: " + name + "\n";
        text +=
            i % 97 == 0 ? "Status: deinstall ok config-files\n" : "Status: install ok installed\n";
        text += "Priority: optional\nSection: " + std::string(library ? "libs" : "utils") + "\n";
        text += "Installed-Size: " + std::to_string(random() % 100000) + "\n";
        text += "Maintainer: Debian Maintainers <debian-devel@lists.debian.org>\n";
        text += "Architecture: " + architecture + "\n";
        if (library) {
            text += "Multi-Arch: same\n";
        }
        text += "Source: " + name + "-source (" + std::to_string(i % 13) + ".2-1)\n";
        text += "Version: " + std::to_string(i % 13) + "." + std::to_string(random() % 40) + ".0-" +
                std::to_string(1 + random() % 5) + "+deb12u1\n";
        text += "Depends: libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), "
                "zlib1g (>= 1:1.2.0), libssl3 (>= 3.0.0), libglib2.0-0 (>= 2.75.3)\n";
        if (i % 5 == 0) {
            text += "Conffiles:\n /etc/" + name +
                    "/config 0123456789abcdef0123456789abcdef\n"
                    " /etc/" +
                    name + "/defaults 0123456789abcdef0123456789abcdef\n";
        }
        text += "Description: a package of the generated system, number " + std::to_string(i) +
                "\n This is the long description of the package. It explains what the package\n"
                " holds and why one would install it, over several lines as most do.\n .\n"
                " A second paragraph follows after a line holding a single dot.\n";
        text += "Homepage: https://example.org/" + name + "\n\n";
        stanzas.push_back({name, architecture, std::move(text)});
    }
    if (!interleaved) {
        std::stable_sort(stanzas.begin(), stanzas.end(), [](const Stanza& a, const Stanza& b) {
            return std::tie(a.name, a.architecture) < std::tie(b.name, b.architecture);
        });
    }
    std::string text;
    text.reserve(packageCount * 1100);
    for (const Stanza& stanza : stanzas) {
        text += stanza.text;
    }
    return text;
}

// The dpkg database folder holding the generated status file, in dpkg's order or interleaved.
const std::string& statusFolder(bool interleaved = false) {
    static const bench::TemporaryFolder sorted("kestrune-dpkg");
    static const bench::TemporaryFolder mixed("kestrune-dpkg-interleaved");
    static const bool written = [] {
        Files::writeAtomically(Paths::appending(sorted.path(), "status"), statusText(1, false));
        Files::writeAtomically(Paths::appending(mixed.path(), "status"), statusText(1, true));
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
