// The folder-sizes inspector. Opening a root of 2,000 child folders and 100,000 direct files, its
// file changes open too, against a bare partial sort of the same changes (target ≤ 2×); and
// working out every folder of 30 roots on a journal of 720 snapshots, as the inspector does at
// each change of the comparison or the journal, on the main thread (target ≤ 50 ms).

#include "app/access/FolderAccessTesting.h"
#include "app/model/AppModel.h"
#include "app/ui/inspector/FolderEventComparison.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "core/journal/Journal.h"
#include "support/FakeModelServices.h"
#include "support/MemoryPreferences.h"
#include "support/WidgetApplication.h"

#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace kestrune {
namespace {

using Sizes = std::map<std::string, std::int64_t>;

constexpr int childFolders = 2000;
constexpr int directFiles = 100'000;
const std::string root = "/home/user/Data";

FolderSize measured(int generation) {
    Sizes breakdown;
    for (int i = 0; i < childFolders; ++i) {
        breakdown["folder " + std::to_string(i)] = 1'000'000 + (i % 7 == 0 ? generation * i : 0);
    }
    Sizes files;
    for (int i = 0; i < directFiles; ++i) {
        files["file " + std::to_string(i) + ".dat"] = 4'096 + (i % 3 == 0 ? generation * i : 0);
    }
    breakdown["Files in folder"] = 0;
    return FolderSize::make(root, "Data", 1, std::move(breakdown), Date(800000000), false,
                            std::nullopt, std::nullopt, std::move(files));
}

struct Model {
    explicit Model(std::vector<FolderGrant> grants = {}, Journal journal = {}) {
        preferences.setData(FolderAccess::grantsKey, grantsData(grants));
        AppModelArguments arguments;
        arguments.dataHome = "/nonexistent/kestrune-bench";
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setJournal(std::move(journal));
    }

    MemoryPreferences preferences;
    FakeModelServices services;
    std::unique_ptr<AppModel> model;
};

void dropDeleted() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void openLargeRoot(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    Model made;
    const FolderEventComparison event{measured(0), measured(1)};
    FolderInspectorView view(*made.model, &event, {}, {});
    view.resize(560, 900);
    view.toggleFiles(root);
    view.toggleExpanded(root); // closed; each iteration opens it
    dropDeleted();
    for (auto _ : state) {
        view.toggleExpanded(root);
        state.PauseTiming();
        view.toggleExpanded(root);
        dropDeleted();
        state.ResumeTiming();
    }
}
BENCHMARK(openLargeRoot)->Unit(benchmark::kMillisecond);

void barePartialSort(benchmark::State& state) {
    const FolderSize before = measured(0);
    const FolderSize after = measured(1);
    for (auto _ : state) {
        std::vector<std::int64_t> children;
        for (const auto& [name, bytes] : after.breakdown) {
            children.push_back(std::abs(bytes - before.breakdown.at(name)));
        }
        std::sort(children.begin(), children.end(), std::greater<>());
        std::vector<std::int64_t> files;
        for (const auto& [name, bytes] : *after.directFileSizes) {
            files.push_back(std::abs(bytes - before.directFileSizes->at(name)));
        }
        std::partial_sort(files.begin(), files.begin() + 8, files.end(), std::greater<>());
        benchmark::DoNotOptimize(files.data());
    }
}
BENCHMARK(barePartialSort)->Unit(benchmark::kMillisecond);

void allFolders(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    std::vector<FolderGrant> grants;
    for (int i = 0; i < 30; ++i) {
        grants.push_back(
            grantOf("/home/user/Root " + std::to_string(i), {FolderPurpose::storage}, i + 1));
    }
    Journal journal;
    for (int s = 0; s < 720; ++s) {
        Snapshot snapshot;
        snapshot.id = Uuid::random();
        snapshot.timestamp = Date(800000000 + s * 3600.0);
        for (int i = 0; i < 30; ++i) {
            Sizes breakdown;
            for (int c = 0; c < 50; ++c) {
                breakdown["child " + std::to_string(c)] = 1'000 * (c + s);
            }
            snapshot.folders.push_back(FolderSize::make("/home/user/Root " + std::to_string(i),
                                                        "Root", 50'000 + s, std::move(breakdown)));
        }
        journal.snapshots.push_back(std::move(snapshot));
    }
    Model made(grants, std::move(journal));
    FolderInspectorView view(*made.model, nullptr, {}, {});
    view.resize(560, 900);
    bool latestOnly = false;
    for (auto _ : state) {
        latestOnly = !latestOnly;
        view.setComparison(latestOnly ? "none" : "previous");
        dropDeleted();
    }
    state.counters["roots"] = static_cast<double>(view.listedPaths().size());
}
BENCHMARK(allFolders)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrune
