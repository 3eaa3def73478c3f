// What one scheduled capture holds the main thread at full retention (720 snapshots, 10,000
// events): the model's scan from the finished capture through the journal's save to the history
// shown again, as the longest turn of the event loop meanwhile (the save runs on the store's
// thread); the window must not miss a frame: target at most 16 ms. The first capture after the
// journal was set, the median and the longest of the later ones are reported apart, with the
// process's resident peak during each capture against the saved journal's size, its median and
// its worst (target at most 2.5×). The journal is read from its file, as the program reads it,
// after the generator's memory went back to the system; the heap's figures (what is in use before,
// and the most added during the captures) tell live memory from what the allocator keeps. Argument:
// the share of stored sizes, in percent, that changes at each capture besides the generated
// journal's few changes (at 100, every stored value new at every capture: target at most 1.5× at
// the worst peak).

#include "app/access/BookmarkOperations.h"
#include "app/access/FolderAccess.h"
#include "app/model/AppModel.h"
#include "core/journal/JournalStore.h"
#include "support/FakeModelServices.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/PeakMemory.h"
#include "support/RunFigures.h"
#include "support/ScriptedFolderProbe.h"
#include "support/WidgetApplication.h"

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

void CaptureSaveMainThread(benchmark::State& state) {
    bench::ensureWidgetApplication();
    bench::TemporaryFolder folder("kestrune-capture-save");
    bench::JournalShape shape;
    shape.storageChurn = static_cast<double>(state.range(0)) / 100;
    const std::string file = folder.path() + "/journal.json";
    Snapshot next;
    {
        const Journal generated = bench::generatedJournal(shape);
        next = generated.snapshots.back();
        JournalStore(file).save(generated);
    }
    malloc_trim(0);
    // On a thread of its own, as the program loads it on the store's thread.
    Journal journal;
    std::thread([&] { journal = JournalStore(file).load(); }).join();
    int index = shape.snapshots;

    MemoryPreferences preferences;
    ScriptedFolderProbe probe;
    FolderAccess access{preferences, BookmarkOperations::direct(probe), false, probe};
    FakeModelServices services;
    ManualClock clock(next.timestamp);
    AppModelArguments arguments;
    arguments.store = std::make_shared<JournalStore>(file);
    arguments.folderAccess = &access;
    arguments.dataHome = folder.path();
    arguments.clock = &clock;
    arguments.observe = [&](ObservationOptions) -> QCoro::Task<Snapshot> { co_return next; };
    AppModel model(preferences, services, std::move(arguments));
    model.setRange("all");
    model.setJournal(std::move(journal));
    model.setLoaded(true);
    bench::PeakMemory::resetResidentPeak();
    bench::PeakMemory::resetPeak();
    const auto heapBefore = static_cast<double>(bench::PeakMemory::inUse());
    const auto residentBefore = static_cast<double>(bench::PeakMemory::resident());

    std::vector<bench::Turn> spentTimes;
    std::vector<double> residentPeaks;
    for (auto _ : state) {
        next = bench::generatedSnapshot(shape, next, ++index);
        clock.setNow(next.timestamp);
        bench::PeakMemory::resetResidentPeak();
        std::optional<QCoro::Task<>> scanning;
        bench::Turn spent = bench::mainThreadSecondsOf([&] { scanning.emplace(model.scan()); });
        spent.keepLongest(bench::longestTurnUntil([&] { return !model.isScanning(); }));
        state.SetIterationTime(spent.wall);
        spentTimes.push_back(spent);
        residentPeaks.push_back(static_cast<double>(bench::PeakMemory::residentPeak()));
        if (model.error()) {
            state.SkipWithError(model.error()->c_str());
            return;
        }
    }
    // The first capture after the journal was set also builds what later ones reuse.
    bench::reportTurn(state, "first", spentTimes.front());
    // Each clock's figures on their own.
    const bench::TurnFigures later =
        bench::turnFigures(std::vector<bench::Turn>(spentTimes.begin() + 1, spentTimes.end()));
    bench::reportTurn(state, "later_median", later.median);
    bench::reportTurn(state, "later_longest", later.worst, 16);
    state.counters["snapshots"] = static_cast<double>(model.journal().snapshots.size());
    state.counters["events"] = static_cast<double>(model.journal().events.size());
    const auto size = static_cast<double>(std::filesystem::file_size(file));
    state.counters["file_mb"] = size / 1e6;
    state.counters["resident_before_vs_file"] = residentBefore / size;
    const bench::MedianAndWorst peaks = bench::medianAndWorst(residentPeaks);
    state.counters["resident_peak_vs_file_median"] = peaks.median / size;
    state.counters["resident_peak_vs_file_worst"] = peaks.worst / size;
    state.counters["heap_before_vs_file"] = heapBefore / size;
    state.counters["heap_peak_added_vs_file"] =
        static_cast<double>(bench::PeakMemory::peakAboveReset()) / size;
}

// For comparison, the main thread's part of a save that copies the journal: the copy that takes
// the capture, the copy handed to the store, and the assignment that compares the journals.
void CaptureSaveCopyingJournal(benchmark::State& state) {
    bench::ensureWidgetApplication();
    const bench::JournalShape shape;
    Journal journal = bench::generatedJournal(shape);
    Snapshot next = journal.snapshots.back();
    int index = shape.snapshots;
    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock(next.timestamp);
    AppModelArguments arguments;
    arguments.dataHome = "/nonexistent/kestrune-bench";
    arguments.clock = &clock;
    AppModel model(preferences, services, std::move(arguments));
    model.setRange("all");
    model.setJournal(std::move(journal));

    std::vector<bench::Turn> held;
    for (auto _ : state) {
        next = bench::generatedSnapshot(shape, next, ++index);
        const bench::Turn spent = bench::mainThreadSecondsOf([&] {
            Journal copy = model.journal();
            copy.append(next, true);
            const Journal handedToStore = copy;
            benchmark::DoNotOptimize(handedToStore);
            model.setJournal(std::move(copy));
        });
        state.SetIterationTime(spent.wall);
        held.push_back(spent);
    }
    bench::reportTurns(state, "copy", held);
}

BENCHMARK(CaptureSaveMainThread)
    ->Arg(0)
    ->Arg(2)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(CaptureSaveCopyingJournal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
