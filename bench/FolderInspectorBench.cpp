// The folder-sizes inspector. Opening a root of 2,000 child folders and 100,000 direct files, its
// file changes open too, against a bare partial sort of the same changes (target ≤ 2×); and
// working out every folder of 30 roots on a journal of 720 snapshots, as the inspector does at
// each change of the comparison or the journal (target ≤ 50 ms); and "All Folders" following a
// journal of two new 100,000-file captures, the trees built off the main thread (≤ 50 ms a turn),
// and letting go of that inspector, its trees freed off the main thread (≤ 50 ms a turn).
//
// Both inspectors are on screen, and each measured step ends when the event loop has done what
// the step left it: the new rows polished and shown, the list laid out, what is in view painted.
// That is what the person waits for after the click.

#include "app/access/FolderAccessTesting.h"
#include "app/model/AppModel.h"
#include "app/platform/BackgroundWork.h"
#include "app/ui/inspector/FolderEventComparison.h"
#include "app/ui/inspector/FolderInspectorState.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/inspector/FolderSizeRow.h"
#include "core/journal/Journal.h"
#include "support/FakeModelServices.h"
#include "support/MainThreadTurns.h"
#include "support/MemoryPreferences.h"
#include "support/WidgetApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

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
                            std::nullopt, std::nullopt, FileSizes(std::move(files)));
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

// Turns the event loop until what the last step posted is done: the events that handling posts
// (the layout's request after the rows are shown, the paint after the layout) wait for the next
// turn, so a few turns; the later ones find nothing to do.
void settle() {
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
    }
}

// Until the inspector lists what it compares: its trees are built off the main thread.
void waitForList(const FolderInspectorView& view) {
    while (view.listPending()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The inspector on screen comparing the two captures, the large root open with its files shown.
struct ShownInspector {
    ShownInspector() {
        view.resize(560, 900);
        view.show();
        waitForList(view);
        view.toggleFiles(root);
    }

    Model made;
    const FolderEventComparison event{measured(0), measured(1)};
    FolderInspectorView view{*made.model, &event, {}, {}};
};

void openLargeRoot(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    ShownInspector shown;
    FolderInspectorView& view = shown.view;
    view.toggleExpanded(root); // closed; each iteration opens it
    settle();
    dropDeleted();
    for (auto _ : state) {
        view.toggleExpanded(root);
        settle();
        state.PauseTiming();
        // Open and laid out: rows in view, the file changes, the list as long as every row.
        if (view.rowsOf(root).size() < 2 || !view.fileChangesOf(root) ||
            view.list()->height() < childFolders * FolderSizeRow::rowHeight(false)) {
            state.SkipWithError("the root did not open to its rows and file changes");
            break;
        }
        view.toggleExpanded(root);
        settle();
        dropDeleted();
        state.ResumeTiming();
    }
}
BENCHMARK(openLargeRoot)->Unit(benchmark::kMillisecond);

// The rows of that root are made as they come into view: a jump from the top of the open root to
// its end, what the rows there cost when the person gets to them. No target; a reference.
void scrollLargeRootToEnd(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    ShownInspector shown;
    FolderInspectorView& view = shown.view;
    settle();
    QScrollBar* scroll = view.listArea()->verticalScrollBar();
    std::size_t rows = 0;
    for (auto _ : state) {
        scroll->setValue(scroll->maximum());
        settle();
        state.PauseTiming();
        rows = view.rowsOf(root).size();
        // Made again from the top, as after opening.
        view.toggleExpanded(root);
        view.toggleExpanded(root);
        settle();
        dropDeleted();
        scroll->setValue(0);
        settle();
        state.ResumeTiming();
    }
    // The rows made by then: those near the top and near the end.
    state.counters["rowsMade"] = static_cast<double>(rows);
}
BENCHMARK(scrollLargeRootToEnd)->Unit(benchmark::kMillisecond);

void barePartialSort(benchmark::State& state) {
    const FolderSize before = measured(0);
    const FolderSize after = measured(1);
    for (auto _ : state) {
        std::vector<std::int64_t> children;
        for (const auto& [name, bytes] : after.breakdown) {
            children.push_back(std::abs(bytes - before.breakdown.at(name)));
        }
        std::sort(children.begin(), children.end(), std::greater<>());
        benchmark::DoNotOptimize(children.data());
        std::vector<std::int64_t> files;
        for (const auto& [name, bytes] : *after.directFileSizes) {
            files.push_back(std::abs(bytes - before.directFileSizes->at(name)));
        }
        std::partial_sort(files.begin(), files.begin() + 8, files.end(), std::greater<>());
        benchmark::DoNotOptimize(files.data());
        benchmark::ClobberMemory();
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
    view.show();
    waitForList(view);
    settle();
    bool latestOnly = false;
    for (auto _ : state) {
        latestOnly = !latestOnly;
        view.setComparison(latestOnly ? "none" : "previous");
        waitForList(view);
        settle();
        dropDeleted();
    }
    state.counters["roots"] = static_cast<double>(view.listedPaths().size());
}
BENCHMARK(allFolders)->Unit(benchmark::kMillisecond);

// "All Folders" after a capture, with two captures of a root of 2,000 child folders and 100,000
// direct files: the journal changes to two captures the inspector has not seen, and the list
// follows. "longestTurnMs" is the longest turn on the main thread, the model's own included, until
// the new list is shown and laid out (≤ 50). Beside it, "treesOnMainThreadMs": the trees of both
// captures built on the main thread, as every refresh built them before.
void allFoldersLargeCaptures(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    const auto captures = [](int generation) {
        Journal journal;
        for (int s = 0; s < 2; ++s) {
            Snapshot snapshot;
            snapshot.id = Uuid::random();
            snapshot.timestamp = Date(800000000 + (generation * 2 + s) * 3600.0);
            snapshot.folders.push_back(measured(generation * 2 + s));
            journal.snapshots.push_back(std::move(snapshot));
        }
        return journal;
    };
    const Journal journals[] = {captures(0), captures(1)};
    Model made({grantOf(root, {FolderPurpose::storage}, 1)}, journals[0]);
    FolderInspectorView view(*made.model, nullptr, {}, {});
    view.resize(560, 900);
    view.show();
    waitForList(view);
    view.toggleExpanded(root);
    settle();
    bench::Turn longest;
    bench::Turn onMainThread;
    int next = 1;
    for (auto _ : state) {
        const Journal& journal = journals[next];
        next = 1 - next;
        longest.keepLongest(bench::mainThreadSecondsOf([&] { made.model->setJournal(journal); }));
        longest.keepLongest(bench::longestTurnUntil([&] { return !view.listPending(); }));
        for (int turn = 0; turn < 4; ++turn) {
            longest.keepLongest(bench::mainThreadSecondsOf([] {
                QCoreApplication::processEvents();
                dropDeleted();
            }));
        }
        if (view.rowsOf(root).size() < 2) {
            state.SkipWithError("the root was not listed open");
            break;
        }
        onMainThread.keepLongest(bench::mainThreadSecondsOf([&] {
            for (const Snapshot& snapshot : journal.snapshots) {
                benchmark::DoNotOptimize(FolderInspector::recordedRoot(root, snapshot));
            }
        }));
    }
    bench::reportTurn(state, "longestTurn", longest, 50);
    bench::reportTurn(state, "treesOnMainThread", onMainThread);
}
BENCHMARK(allFoldersLargeCaptures)->Iterations(6)->Unit(benchmark::kMillisecond);

// An event selected after "All Folders" held the trees of two 100,000-file captures: the
// inspector goes, as the pane replaces it. "longestTurn" is the longest turn on the main thread
// from its deletion through the turns after (≤ 50); the baseline in the same run,
// "freedOnMainThread", is freeing the same two trees there, as leaving the inspector did before.
void allFoldersLetGo(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    Journal journal;
    for (int s = 0; s < 2; ++s) {
        Snapshot snapshot;
        snapshot.id = Uuid::random();
        snapshot.timestamp = Date(800000000 + s * 3600.0);
        snapshot.folders.push_back(measured(s));
        journal.snapshots.push_back(std::move(snapshot));
    }
    Model made({grantOf(root, {FolderPurpose::storage}, 1)}, journal);
    bench::Turn longest;
    bench::Turn freed;
    for (auto _ : state) {
        auto* view = new FolderInspectorView(*made.model, nullptr, {}, {});
        view->resize(560, 900);
        view->show();
        waitForList(*view);
        view->toggleExpanded(root);
        settle();
        longest.keepLongest(bench::mainThreadSecondsOf([&] {
            view->hide();
            delete view;
        }));
        for (int turn = 0; turn < 4; ++turn) {
            longest.keepLongest(bench::mainThreadSecondsOf([] {
                QCoreApplication::processEvents();
                dropDeleted();
            }));
        }
        std::vector<std::optional<FolderInspectionNode>> trees;
        for (const Snapshot& snapshot : journal.snapshots) {
            trees.push_back(FolderInspector::recordedRoot(root, snapshot));
        }
        freed.keepLongest(bench::mainThreadSecondsOf([&] { trees.clear(); }));
        // The pool's freeing ends before the next inspector, outside the measurement.
        BackgroundWork::utilityPool().waitForDone();
    }
    bench::reportTurn(state, "longestTurn", longest, 50);
    bench::reportTurn(state, "freedOnMainThread", freed);
}
BENCHMARK(allFoldersLetGo)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
