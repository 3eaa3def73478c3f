// The application model's history on the main thread, at full size: a journal at full retention
// (10,000 events), 200 imported installations, 2,000 activity records and 10,200 memory records
// (100 of them copied photographs, 100 prose and rich-text clips of up to 60 kB).
// Each stored activity record reassigns the records, which rebuilds the merged history and
// refreshes the presentation; that is timed with an empty and with a rare search text, for equal
// records and for records that grew by one, and so is a navigation to another destination. The
// baseline is the least any presentation of the same history needs: sorting the merged events
// newest first plus one presentation build of them with the same search. AppModelRatios sets the
// figures side by side; target: at most 3× the baseline. WorkspaceNavigationAndSearch does a
// navigation and a search keystroke in the main window over the same history.

#include "app/model/AppModel.h"
#include "app/ui/memory/ClipboardHistoryRow.h"
#include "app/ui/memory/ClipboardImages.h"
#include "app/ui/memory/MemoryHistoryView.h"
#include "app/ui/workspace/SearchField.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/history/JournalInstallations.h"
#include "support/BenchApplication.h"
#include "support/ClipboardContent.h"
#include "support/FakeModelServices.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/RunFigures.h"
#include "support/WholeHistoryModel.h"
#include "support/WindowServices.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;

// A text that occurs in a few dozen events only.
constexpr std::string_view rareSearch = "Keyboard K380 pairing";

SystemActivity activityRecord(int step, Date first) {
    static constexpr Kind kinds[] = {Kind::sleepRequested, Kind::woke,
                                     Kind::volumeChanged,  Kind::thermalChanged,
                                     Kind::networkChanged, Kind::bluetoothPowerChanged,
                                     Kind::batteryChanged};
    auto record = SystemActivity::make(Uuid::random(), first.addingSeconds(step * 150.0),
                                       kinds[step % std::size(kinds)]);
    if (step % 97 == 0) {
        record.kind = Kind::bluetoothChanged;
        record.bluetoothChange = BluetoothConnectionChange::make("Keyboard K380 pairing", true,
                                                                 "Keyboard", std::nullopt);
    }
    return record;
}

MemoryRecord memoryRecord(int step, Date first) {
    using K = MemoryRecord::Kind;
    static constexpr K kinds[] = {K::fileOpened, K::fileModified, K::downloaded,  K::appLaunched,
                                  K::appClosed,  K::clipboard,    K::fileCreated, K::appUsage};
    MemoryRecord record;
    record.kind = kinds[step % std::size(kinds)];
    record.id = "record-" + std::to_string(step);
    record.timestamp = first.addingSeconds(step * 29.5);
    record.observedAt = record.timestamp;
    if (record.isFile()) {
        record.path = "/home/user/Documents/project-" + std::to_string(step % 400) + "/notes.txt";
        record.title = "notes.txt";
    } else if (record.kind == K::clipboard) {
        record.title = "Copied text";
        record.text = "Meeting notes, item " + std::to_string(step);
    } else {
        record.title = "Editor";
        record.appName = "Editor";
    }
    return record;
}

class Fixture {
public:
    Fixture() {
        application = bench::benchApplication();
        Journal journal = bench::generatedJournal();
        const Date first = journal.events.front().timestamp;
        std::vector<InstallationRecord> installed;
        for (int step = 0; step < 200; ++step) {
            installed.push_back({.name = "package-" + std::to_string(step),
                                 .version = "1." + std::to_string(step),
                                 .recordedAt = first.addingSeconds(step * 300.0),
                                 .packageSource = "package_source_apt",
                                 .importedAt = first});
        }
        importInstallations(journal, installed);
        for (int step = 0; step < 2000; ++step) {
            activity.push_back(activityRecord(step, first));
        }
        for (int step = 0; step < 10200; ++step) {
            memory.push_back(memoryRecord(step, first));
        }
        // A hundred of the clips are copied photographs, each its own, as in a full archive; the
        // other clips are prose of every length and rich text.
        const std::vector<MemoryRecord> clips =
            bench::clipboardHistory(memory.back().timestamp, 200, "fixture-clip-");
        for (std::size_t at = 5, taken = 0; at < memory.size() && taken < clips.size();
             at += 8, ++taken) {
            const std::string id = memory[at].id;
            const Date timestamp = memory[at].timestamp;
            memory[at] = clips[taken];
            memory[at].id = id;
            memory[at].timestamp = timestamp;
            memory[at].observedAt = timestamp;
        }

        clock.setNow(journal.events.back().timestamp.addingSeconds(60));
        model = bench::wholeHistoryModel(preferences, services, clock, std::move(journal));
        model->setSystemActivity(activity);
        services.memory->replace(memory);
        // The memory events are built off the main thread.
        bench::longestTurnUntil([this] { return !model->memoryEventsBuilding(); });
        merged = model->historyEvents();
    }

    std::unique_ptr<QCoreApplication> application;
    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock;
    std::unique_ptr<AppModel> model;
    std::vector<SystemActivity> activity;
    std::vector<MemoryRecord> memory;
    // The merged history the model shows, for the baseline.
    std::vector<Event> merged;
    // The median iteration of each benchmark, in seconds, for AppModelRatios.
    std::map<std::string, double> medians;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

template <class Body, class Before = void (*)()>
void timed(
    benchmark::State& state, const std::string& name, Body&& body, Before&& before = [] {}) {
    const bench::IterationTimes times = bench::timeIterations(state, body, before);
    fixture().medians[name] = times.median;
    state.counters["median_ms"] = times.median * 1e3;
    state.counters["worst_ms"] = times.worst * 1e3;
    state.counters["events"] = static_cast<double>(fixture().merged.size());
    state.counters["shown"] = static_cast<double>(fixture().model->presentation().events.size());
}

void searchFor(benchmark::State& state) {
    fixture().model->setSearch(state.range(0) == 0 ? "" : std::string(rareSearch));
}

std::string named(const char* name, benchmark::State& state) {
    return std::string(name) + (state.range(0) == 0 ? "" : "_search");
}

void AppModelBaseline(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string search = state.range(0) == 0 ? "" : std::string(rareSearch);
    TimelinePresentation presentation;
    timed(state, named("baseline", state), [&] {
        const auto sorted = TimelinePresentation::newestFirst(f.merged);
        presentation = TimelinePresentation::build(
            sorted, Date::distantPast(), Date::distantFuture(), std::nullopt, std::nullopt, search);
    });
}

// What every stored activity record costs the main thread.
void AppModelActivityRebuild(benchmark::State& state) {
    Fixture& f = fixture();
    searchFor(state);
    std::vector<SystemActivity> records;
    timed(
        state, named("rebuild", state), [&] { f.model->setSystemActivity(std::move(records)); },
        [&] { records = f.activity; });
}

// The same when each assignment brings one more record, so the presentation changes.
void AppModelActivityAppend(benchmark::State& state) {
    Fixture& f = fixture();
    searchFor(state);
    std::vector<SystemActivity> records = f.activity;
    const Date first = records.front().timestamp;
    int step = static_cast<int>(records.size());
    timed(
        state, named("append", state), [&] { f.model->setSystemActivity(records); },
        [&] { records.push_back(activityRecord(step++, first)); });
    f.model->setSystemActivity(f.activity);
}

void AppModelNavigation(benchmark::State& state) {
    Fixture& f = fixture();
    searchFor(state);
    timed(
        state, named("navigation", state),
        [&] { f.model->navigate(WorkspaceDestination::applications, false); },
        [&] { f.model->navigate(WorkspaceDestination::timeline, false); });
}

void AppModelRatios(benchmark::State& state) {
    auto& times = fixture().medians;
    for (const char* needed : {"baseline", "rebuild", "append", "navigation"}) {
        if (!times.contains(needed)) {
            state.SkipWithError("run all the AppModel benchmarks together for the ratio");
            return;
        }
    }
    for (auto _ : state) {
    }
    for (const char* suffix : {"", "_search"}) {
        const std::string baseline = std::string("baseline") + suffix;
        for (const char* name : {"rebuild", "append", "navigation"}) {
            const std::string measured = std::string(name) + suffix;
            if (times.contains(measured) && times.contains(baseline)) {
                state.counters[measured + "_x_baseline"] = times[measured] / times[baseline];
            }
        }
    }
    for (const auto& [name, seconds] : times) {
        state.counters[name + "_median_ms"] = seconds * 1e3;
    }
}

BENCHMARK(AppModelBaseline)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(AppModelActivityRebuild)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(AppModelActivityAppend)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(AppModelNavigation)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(AppModelRatios)->Iterations(1);

// The main window over the fixture's history on the timeline, shown, its first layout passes run.
struct ShownWorkspace {
    explicit ShownWorkspace(AppModel& model) : window(model, services.services()) {
        model.setSearch("");
        model.navigate(WorkspaceDestination::timeline, false);
        window.resize(1280, 780);
        window.show();
        bench::longestTurnsFor(std::chrono::milliseconds(1000));
    }

    bench::WindowServices services;
    WorkspaceView window;
};

// The longest the main thread is held by a sidebar destination and its list's later passes; the
// timeline is shown again after.
bench::Turn navigationHeld(AppModel& model) {
    bench::Turn held = bench::mainThreadSecondsOf(
        [&] { model.navigate(WorkspaceDestination::applications, true); });
    held.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(300)));
    model.navigate(WorkspaceDestination::timeline, true);
    bench::longestTurnsFor(std::chrono::milliseconds(300));
    return held;
}

// The main window over the same history, as a person uses it: a sidebar destination (target 50
// ms) and the first character typed in the search field (target 16 ms), each as the longest the
// main thread is held from the action through the list's later layout passes.
void WorkspaceNavigationAndSearch(benchmark::State& state) {
    Fixture& f = fixture();
    AppModel& model = *f.model;
    ShownWorkspace shown(model);
    QLineEdit* search = shown.window.findChild<SearchField*>()->lineEdit();

    std::vector<bench::Turn> navigations;
    std::vector<bench::Turn> keystrokes;
    for (auto _ : state) {
        const bench::Turn held = navigationHeld(model);
        navigations.push_back(held);

        bench::Turn typed = bench::mainThreadSecondsOf([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
            QCoreApplication::sendEvent(search, &press);
        });
        typed.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(300)));
        keystrokes.push_back(typed);
        model.setSearch("");
        bench::longestTurnsFor(std::chrono::milliseconds(300));
        state.SetIterationTime(std::max(held.wall, typed.wall));
    }
    state.counters["events"] = static_cast<double>(f.merged.size());
    bench::reportTurns(state, "navigation_longest", navigations, 50);
    bench::reportTurns(state, "first_keystroke_longest", keystrokes, 16);
}
BENCHMARK(WorkspaceNavigationAndSearch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A memory-archive change (a file opened in another program, a clip copied) over the same
// history with the main window showing it: the longest the main thread is held from the new
// archive until the model has merged its events and the list has laid them out (target 16 ms, as
// it may come while a person types). The baselines in the same run: the same window's navigation,
// and building and sorting the archive's events, which a change once cost the main thread on top.
void WorkspaceArchiveChangeAlone(benchmark::State& state) {
    Fixture& f = fixture();
    AppModel& model = *f.model;
    ShownWorkspace shown(model);

    std::vector<MemoryRecord> records = f.memory;
    const Date first = records.front().timestamp;
    int step = static_cast<int>(records.size());
    std::vector<bench::Turn> changes;
    std::vector<bench::Turn> navigations;
    std::vector<bench::Turn> onMainThread;
    for (auto _ : state) {
        records.push_back(memoryRecord(step++, first));
        const std::int64_t revision = model.historyRevision();
        std::vector<MemoryRecord> archive = records;
        bench::Turn held =
            bench::mainThreadSecondsOf([&] { f.services.memory->replace(std::move(archive)); });
        held.keepLongest(bench::longestTurnUntil(
            [&] { return model.historyRevision() != revision && !model.memoryEventsBuilding(); }));
        held.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(300)));
        changes.push_back(held);
        state.SetIterationTime(held.wall);
        // What a change cost the main thread while it built and sorted the events there.
        onMainThread.push_back(bench::mainThreadSecondsOf([&] {
            std::vector<Event> events;
            events.reserve(records.size());
            for (const MemoryRecord& record : records) {
                events.push_back(record.event());
            }
            benchmark::DoNotOptimize(newestFirst(storedEvents(events)));
        }));

        navigations.push_back(navigationHeld(model));
    }
    f.services.memory->replace(f.memory);
    bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });
    state.counters["memory_records"] = static_cast<double>(records.size());
    bench::reportTurns(state, "archive_change_longest", changes, 16);
    bench::reportTurns(state, "navigation_longest", navigations, 50);
    state.counters["change_x_navigation"] = bench::judged(bench::turnFigures(changes).median) /
                                            bench::judged(bench::turnFigures(navigations).median);
    bench::reportTurns(state, "build_on_main_thread", onMainThread);
}
BENCHMARK(WorkspaceArchiveChangeAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The fixture's memory with its clips replaced by the 200 a full clipboard history holds, every
// other one a photograph; `round` names them afresh, so no thumbnail is decoded yet.
std::vector<MemoryRecord> withClipboardHistory(const std::vector<MemoryRecord>& memory, Date now,
                                               int round) {
    std::vector<MemoryRecord> records;
    for (const MemoryRecord& record : memory) {
        if (record.kind != MemoryRecord::Kind::clipboard) {
            records.push_back(record);
        }
    }
    std::vector<MemoryRecord> clips =
        bench::clipboardHistory(now, 200, "clip-" + std::to_string(round) + "-");
    records.insert(records.end(), std::make_move_iterator(clips.begin()),
                   std::make_move_iterator(clips.end()));
    return records;
}

// The mean size of the hundred photographs, in bytes.
double photographBytes() {
    double total = 0;
    for (int i = 0; i < 100; ++i) {
        total += static_cast<double>(bench::photographPng(i).size());
    }
    return total / 100;
}

// The Clipboard view opened from the sidebar over the full history with 200 clips, 100 of them
// photographs (target 50 ms), and the first letter typed in its search field, one only the text
// clips hold (target 16 ms), each as the longest the main thread is held from the action until the
// rows and their thumbnails are shown. The baseline in the same run: the same window's navigation
// to Applications.
void ClipboardViewOpenAndType(benchmark::State& state) {
    Fixture& f = fixture();
    AppModel& model = *f.model;
    ShownWorkspace shown(model);

    std::vector<bench::Turn> openings;
    std::vector<bench::Turn> keystrokes;
    std::vector<bench::Turn> navigations;
    std::size_t thumbnails = 0;
    std::size_t rows = 0;
    std::size_t made = 0;
    int round = 0;
    for (auto _ : state) {
        f.services.memory->replace(withClipboardHistory(f.memory, f.clock.now(), ++round));
        bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });
        bench::longestTurnsFor(std::chrono::milliseconds(300));

        bench::Turn opened = bench::mainThreadSecondsOf(
            [&] { model.navigate(WorkspaceDestination::clipboard, true); });
        opened.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(1500)));
        opened.keepLongest(
            bench::longestTurnUntil([] { return ClipboardImages::shared().pending() == 0; }));
        openings.push_back(opened);
        if (const auto* view = shown.window.findChild<MemoryHistoryView*>()) {
            rows = view->rows().size();
            made = view->clipboardRows().size();
            thumbnails = 0;
            for (const ClipboardHistoryRow* row : view->clipboardRows()) {
                thumbnails += row->thumbnail() && !row->thumbnail()->pixmap().isNull() ? 1 : 0;
            }
        }

        QLineEdit* search = nullptr;
        for (SearchField* field : shown.window.findChildren<SearchField*>()) {
            if (field->isVisible()) {
                search = field->lineEdit();
            }
        }
        bench::Turn typed = bench::mainThreadSecondsOf([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
            QCoreApplication::sendEvent(search, &press);
        });
        typed.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(500)));
        keystrokes.push_back(typed);
        model.setSearch("");
        model.navigate(WorkspaceDestination::timeline, true);
        bench::longestTurnsFor(std::chrono::milliseconds(300));
        state.SetIterationTime(std::max(opened.wall, typed.wall));

        navigations.push_back(navigationHeld(model));
    }
    f.services.memory->replace(f.memory);
    bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });
    bench::reportTurns(state, "open_longest", openings, 50);
    bench::reportTurns(state, "first_letter_longest", keystrokes, 16);
    bench::reportTurns(state, "navigation_longest", navigations, 50);
    state.counters["open_x_navigation"] = bench::judged(bench::turnFigures(openings).median) /
                                          bench::judged(bench::turnFigures(navigations).median);
    state.counters["thumbnails_shown"] = static_cast<double>(thumbnails);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_made"] = static_cast<double>(made);
    state.counters["photograph_mean_kB"] = photographBytes() / 1e3;
}
BENCHMARK(ClipboardViewOpenAndType)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
