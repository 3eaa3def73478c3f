// The sheets at full size. (a) The observation-coverage sheet opening over 720 snapshots with 300
// gaps and 1,000 access issues, the latest holding three measurement reports of 2,000 records:
// target 50 ms. (b) A 22,000-event export: the longest stretch the main thread is held, from the
// model's request through the confirmed panel to the closed sheet, with the history at full
// retention (the report's copy, the render and the write run on the background pool): target
// 16 ms.

#include "app/model/AppModel.h"
#include "app/ui/history/ExportHistoryView.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/menubar/ObservationCoverageView.h"
#include "core/journal/Journal.h"
#include "core/platform/Files.h"
#include "support/FakeModelServices.h"
#include "support/JournalGenerator.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/ScriptedFilePanels.h"
#include "support/WidgetApplication.h"

#include <QApplication>
#include <QCoroTask>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {
namespace {

constexpr Date now = Date(800'000'000);

StorageMeasurementReport measurements(const std::string& root) {
    StorageMeasurementReport report;
    for (int i = 0; i < 2000; ++i) {
        StorageMeasurementRecord record;
        record.item.path = root + "/item-" + std::to_string(i);
        record.item.name = "item-" + std::to_string(i);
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
    QWidget window;
    window.resize(900, 700);
    window.show();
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
    state.counters["fastest_ms"] = times.fastest * 1e3;
}
BENCHMARK(CoverageSheetOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The main thread's own processor time of one call: the work it does, not the time other builds
// on a shared machine take it away.
template <class Body> double mainThreadSecondsOf(Body&& body) {
    const double start = threadSeconds();
    body();
    return threadSeconds() - start;
}

// The journal at full retention with 12,000 more events: 22,000 events on the timeline.
Journal exportJournal() {
    Journal journal = bench::generatedJournal();
    for (int i = 0; i < 12'000; ++i) {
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
    ExportModel() {
        arguments.dataHome = "/nonexistent/kestrune-bench";
        arguments.clock = &clock;
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setRange("all");
        model->setJournal(exportJournal());
    }

    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock{now};
    AppModelArguments arguments;
    std::unique_ptr<AppModel> model;
};

// "Export History" from the model's request through the confirmed panel to the closed sheet: the
// longest stretch the main thread is held (the report is prepared, rendered and written on the
// background pool).
void ExportKeepsTheMainThreadFree(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    ExportModel fixture;
    AppModel& model = *fixture.model;
    bench::TemporaryFolder folder("kestrune-export-bench");
    ScriptedFilePanels panels;
    QWidget window;
    window.resize(900, 700);
    window.show();
    double longest = 0;
    // The longest stretch of each step, the best of the iterations.
    std::map<std::string, double> steps;
    for (auto _ : state) {
        std::map<std::string, double> held;
        auto hold = [&held](const char* step, auto&& body) {
            held[step] = std::max(held[step], mainThreadSecondsOf(body));
        };
        hold("request", [&] { QCoro::Task<> exporting = model.beginExport(); });
        while (!model.exportReport()) {
            hold("prepare", [] { QCoreApplication::processEvents(); });
        }
        auto* sheet = new Sheet(&window);
        ExportHistoryView* view = nullptr;
        hold("open", [&] {
            view = new ExportHistoryView(model.exportReport(), *sheet, panels, FileSystem::real());
            sheet->open();
        });
        bool ended = false;
        QObject::connect(view, &ExportHistoryView::saveEnded, [&ended] { ended = true; });
        panels.answerSave(folder.path() + "/Kestrune-History.json");
        view->formatButton(HistoryExport::Format::json)->click();
        hold("confirm", [&] { view->exportButton()->click(); });
        // Each turn of the loop handles what is pending and returns: its time is time held.
        while (!ended) {
            hold("write", [] { QCoreApplication::processEvents(); });
        }
        hold("close", [&] {
            delete sheet;
            model.clearExportReport();
        });
        double iteration = 0;
        for (const auto& [step, seconds] : held) {
            iteration = std::max(iteration, seconds);
            steps[step] = steps.contains(step) ? std::min(steps[step], seconds) : seconds;
        }
        state.SetIterationTime(iteration);
        longest = std::max(longest, iteration);
    }
    state.counters["events"] = double(model.presentation().events.size());
    state.counters["longest_main_thread_ms"] = longest * 1e3;
    for (const auto& [step, seconds] : steps) {
        state.counters[step + "_ms"] = seconds * 1e3;
    }
}
BENCHMARK(ExportKeepsTheMainThreadFree)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
    double fastest = 1e9;
    for (auto _ : state) {
        const double held = mainThreadSecondsOf([&] {
            std::optional<HistoryExport> report = HistoryExport{.mode = "Timeline"};
            for (const Event* event : model.presentation().events) {
                report->events.push_back(*event);
            }
            auto copied = std::make_shared<const HistoryExport>(*report);
            benchmark::DoNotOptimize(copied);
        });
        state.SetIterationTime(held);
        fastest = std::min(fastest, held);
    }
    state.counters["fastest_ms"] = fastest * 1e3;
}
BENCHMARK(ExportCopyingTheReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace kestrune
