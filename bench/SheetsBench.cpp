// The sheets at full size. (a) The observation-coverage sheet opening on the main window over 720
// snapshots with 300 gaps and 1,000 access issues, the latest holding three measurement reports of
// 2,000 records: target 50 ms. (b) A 22,000-event export from the main window, with the history at full
// retention: the longest stretch the main thread is held, from the toolbar's button through the
// confirmed panel and the write to the closed sheet and the freed report (the report's copy, the
// render, the write and the freeing run on the background pool): target 16 ms, beside the same
// path over 100 events.

#include "app/model/AppModel.h"
#include "app/platform/BackgroundWork.h"
#include "app/ui/history/ExportHistoryView.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/menubar/ObservationCoverageView.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/Toolbar.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/journal/Journal.h"
#include "core/platform/Files.h"
#include "support/FakeModelServices.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/RunFigures.h"
#include "support/ScriptedFilePanels.h"
#include "support/WidgetApplication.h"
#include "support/WindowServices.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr Date now = Date(800'000'000);

StorageMeasurementReport measurements(const std::string& root) {
    StorageMeasurementReport report;
    for (int i = 0; i < 2000; ++i) {
        StorageMeasurementRecord record;
        record.item.edit().path = root + "/item-" + std::to_string(i);
        record.item.edit().name = "item-" + std::to_string(i);
        record.bytes = 1'000'000 + i;
        record.measuredAt = now;
        record.measuredItem = record.item;
        report.records.push_back(std::move(record));
    }
    return report;
}

// 720 captures, 300 of them a day and an hour after the one before; the first 500 report two
// access issues each.
Journal coverageJournal() {
    Journal journal;
    Date at = now.addingSeconds(-60);
    std::vector<Snapshot> snapshots;
    for (int i = 0; i < 720; ++i) {
        Snapshot made;
        made.id = Uuid::random();
        made.timestamp = at;
        if (i >= 220) {
            made.coverage.issues = {"Folder " + std::to_string(i) + " could not be read.",
                                    "Measurement " + std::to_string(i) + " stopped."};
        }
        snapshots.push_back(std::move(made));
        at = at.addingSeconds(i % 12 < 5 ? -90'000.0 : -3'600.0);
    }
    std::ranges::reverse(snapshots);
    Snapshot& latest = snapshots.back();
    latest.applications.resize(400);
    latest.applicationStorage = measurements("/usr/share/applications");
    latest.folderStorage = std::vector<FolderStorageReport>{
        {.path = "/home/ada/Downloads",
         .name = "Downloads",
         .children = measurements("/home/ada/Downloads")},
        {.path = "/home/ada/.local/share/Trash",
         .name = "Trash",
         .children = measurements("/home/ada/.local/share/Trash")}};
    for (Snapshot& snapshot : snapshots) {
        journal.append(std::move(snapshot), false);
    }
    return journal;
}

// The main thread run as the application's event loop runs it, one turn after another. The
// export waits only for work on the background pool: the loop waits for that outside the
// measurement, then a turn handles everything pending. A stretch is the main thread's processor
// time of one turn, or of one action of the person. The wait stays outside: on a virtual machine
// a thread's processor clock also counts time the host took while the thread slept or spun
// through an idle loop, tens of milliseconds the main thread never worked.
class HeldTurns {
public:
    template <class Body> void hold(const std::string& step, Body&& body) {
        record(step, bench::mainThreadSecondsOf(body));
    }

    void record(const std::string& step, const bench::Turn& held) {
        longest_[step].keepLongest(held);
    }

    void turn(const std::string& step) {
        BackgroundWork::utilityPool().waitForDone();
        hold(step, [] { QCoreApplication::processEvents(); });
    }

    template <class Done> void turnUntil(const std::string& step, Done&& done) {
        while (!done()) {
            turn(step);
        }
    }

    // What is pending now, and what that posts in turn.
    void settle(const std::string& step) {
        for (int i = 0; i < 3; ++i) {
            turn(step);
        }
    }

    const std::map<std::string, bench::Turn>& longest() const { return longest_; }

private:
    std::map<std::string, bench::Turn> longest_;
};

// The sheet as the main window opens it, over the shown window. The figure is the mean; the first
// opening, which also loads what the sheet's texts need, is reported beside it.
void CoverageSheetOpens(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock(now);
    AppModelArguments arguments;
    arguments.dataHome = "/nonexistent/kestrune-bench";
    arguments.clock = &clock;
    AppModel model(preferences, services, std::move(arguments));
    model.setRange("all");
    model.setJournal(coverageJournal());
    const ObservationCoverageReport report = model.observationCoverage();
    bench::WindowServices shown;
    WorkspaceView window(model, shown.services());
    window.resize(1180, 700);
    window.show();
    HeldTurns().settle("ready");
    const bench::IterationTimes times = bench::timeIterations(state, [&] {
        auto* sheet = new Sheet(&window);
        auto* view = new ObservationCoverageView(model, *sheet);
        sheet->adjustSize();
        sheet->open();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view);
        sheet->reject();
        delete sheet;
    });
    state.counters["gaps"] = double(report.gaps.size());
    state.counters["issues"] = double(report.accessIssues.size());
    state.counters["first_ms"] = times.first * 1e3;
    state.counters["median_ms"] = times.median * 1e3;
    state.counters["worst_ms"] = times.worst * 1e3;
}
BENCHMARK(CoverageSheetOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The journal at full retention with 12,000 more events (22,000 events on the timeline), or, for
// the bare path, a journal of only `events` such events.
Journal exportJournal(int events) {
    constexpr int added = 12'000;
    Journal journal = events > added ? bench::generatedJournal() : Journal();
    for (int i = 0; i < std::min(events, added); ++i) {
        Event event;
        event.id = "event-" + std::to_string(i);
        event.timestamp = now.addingSeconds(-i * 1'500.0);
        event.intervalStart = event.timestamp;
        event.title = "Editor changed " + std::to_string(i);
        event.subtitle = "/home/ada/Documents/report " + std::to_string(i) + ".pdf";
        event.category = static_cast<EventCategory>(i % 5);
        event.path = "/home/ada/Documents/report " + std::to_string(i) + ".pdf";
        journal.events.push_back(std::move(event));
    }
    return journal;
}

struct ExportModel {
    explicit ExportModel(int events = 22'000) {
        arguments.dataHome = "/nonexistent/kestrune-bench";
        arguments.clock = &clock;
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setRange("all");
        model->setJournal(exportJournal(events));
    }

    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock{now};
    AppModelArguments arguments;
    std::unique_ptr<AppModel> model;
};

// The main window as a person exports from it: the toolbar's button, the report prepared, the
// sheet opened and shown with its count, JSON chosen, the confirmed panel, the write, the closed
// sheet and the report freed. The figure is the longest stretch the main thread is held at any
// point of any iteration; the counters name the step that holds it. Arg: the events shown; the
// bare path of 100 events is what the window and the sheet cost whatever the size.
void ExportKeepsTheMainThreadFree(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    ExportModel fixture(int(state.range(0)));
    AppModel& model = *fixture.model;
    bench::TemporaryFolder folder("kestrune-export-bench");
    ScriptedFilePanels panels;
    bench::WindowServices shown;
    WorkspaceServices services = shown.services();
    services.hosted.exportHistory = HostedViews::standardExport(panels, FileSystem::real());
    WorkspaceView window(model, std::move(services));
    window.resize(1180, 700);
    window.show();
    HostedSheet& hosted = window.exportSheet();
    // The window as the person sees it before asking.
    HeldTurns().settle("ready");

    HeldTurns all;
    for (auto _ : state) {
        HeldTurns turns;
        turns.hold("request", [&] { window.toolbar()->exportButton()->click(); });
        turns.turnUntil("prepare", [&] { return hosted.isPresented(); });
        turns.settle("open");
        auto* view = qobject_cast<ExportHistoryView*>(hosted.content());
        if (view == nullptr) {
            state.SkipWithError("the export sheet did not open");
            return;
        }
        bool ended = false;
        QObject::connect(view, &ExportHistoryView::saveEnded, [&ended] { ended = true; });
        turns.hold("format", [&] { view->formatButton(HistoryExport::Format::json)->click(); });
        turns.settle("format");
        panels.answerSave(folder.path() + "/Kestrune-History.json");
        turns.hold("confirm", [&] { view->exportButton()->click(); });
        turns.turnUntil("write", [&] { return ended; });
        // The sheet closed in the last turn; its content, and the report with it, goes later.
        turns.turnUntil("close", [&] { return hosted.content() == nullptr; });
        turns.settle("release");
        if (hosted.isPresented() || model.exportReport()) {
            state.SkipWithError("the export sheet did not close");
            return;
        }
        bench::Turn iteration;
        for (const auto& [step, held] : turns.longest()) {
            iteration.keepLongest(held);
            all.record(step, held);
        }
        state.SetIterationTime(iteration.wall);
    }
    state.counters["events"] = double(model.presentation().events.size());
    bench::Turn longest;
    for (const auto& [step, held] : all.longest()) {
        longest.keepLongest(held);
        bench::reportTurn(state, step, held);
    }
    bench::reportTurn(state, "longest_main_thread", longest, 16);
}
BENCHMARK(ExportKeepsTheMainThreadFree)
    ->Arg(100)
    ->Arg(22'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// For comparison, what the main thread did when the model held the report by value and the
// sheet copied it: the shown events copied into the report, the report copied for the writer,
// both freed.
void ExportCopyingTheReport(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    ExportModel fixture;
    const AppModel& model = *fixture.model;
    std::vector<bench::Turn> held;
    for (auto _ : state) {
        const bench::Turn copying = bench::mainThreadSecondsOf([&] {
            std::optional<HistoryExport> report = HistoryExport{.mode = "Timeline"};
            for (const Event* event : model.presentation().events) {
                report->events.push_back(*event);
            }
            auto copied = std::make_shared<const HistoryExport>(*report);
            benchmark::DoNotOptimize(copied);
        });
        state.SetIterationTime(copying.wall);
        held.push_back(copying);
    }
    bench::reportTurns(state, "copy", held);
}
BENCHMARK(ExportCopyingTheReport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
