// The history search over a full history of about 22,000 events: a journal at full retention and
// 12,000 memory records. Targets: a keystroke costs the main thread at most 1 ms (the scan runs
// on a worker); a scan that matches nothing takes at most 2× a bare substring scan of the same
// folded texts; a burst of 20 keystrokes never runs more than 2 scans at once; showing the panel
// holds the main thread at most 50 ms, its first showing by the controller at most 16 ms.

#include "app/model/AppModel.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/history/HistorySearchIndex.h"
#include "app/ui/history/HistorySearchSession.h"
#include "app/ui/history/HistorySearchView.h"
#include "support/BenchApplication.h"
#include "support/FakeGlobalShortcut.h"
#include "support/FakeModelServices.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/RecordingPathServices.h"
#include "support/RunFigures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr std::string_view absent = "no such text anywhere";

class SearchFixture {
public:
    SearchFixture() {
        application = bench::benchApplication();
        Journal journal = bench::generatedJournal();
        const Date first = journal.events.front().timestamp;
        std::vector<MemoryRecord> memory;
        for (int step = 0; step < 12000; ++step) {
            MemoryRecord record;
            record.id = "record-" + std::to_string(step);
            record.timestamp = first.addingSeconds(step * 29.5);
            record.observedAt = record.timestamp;
            if (step % 2 == 0) {
                record.kind = MemoryRecord::Kind::clipboard;
                record.title = "Copied text";
                record.text = "Meeting notes, item " + std::to_string(step);
                record.appName = "Text Editor";
            } else {
                record.kind = MemoryRecord::Kind::fileOpened;
                record.title = "notes.txt";
                record.path =
                    "/home/user/Documents/project-" + std::to_string(step % 400) + "/notes.txt";
            }
            memory.push_back(std::move(record));
        }
        clock.setNow(journal.events.back().timestamp.addingSeconds(60));
        AppModelArguments arguments;
        arguments.dataHome = "/nonexistent/kestrune-bench";
        arguments.clock = &clock;
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setJournal(std::move(journal));
        services.memory->replace(memory);
        // The memory events are built, and the history's texts folded, off the main thread.
        bench::longestTurnUntil(
            [this] { return !model->memoryEventsBuilding() && model->historySearchTexts(); });
        texts = HistorySearchIndex().current(*model)->texts;
    }

    std::unique_ptr<QCoreApplication> application;
    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<const HistorySearchTexts> texts;
};

SearchFixture& fixture() {
    static SearchFixture instance;
    return instance;
}

void waitForResults(HistorySearchSession& session) {
    while (session.searching()) {
        QEventLoop loop;
        QObject::connect(&session, &HistorySearchSession::changed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The main thread's part of a keystroke: the query is handed to a worker.
void HistorySearchKeystroke(benchmark::State& state) {
    SearchFixture& f = fixture();
    HistorySearchSession session(*f.model);
    waitForResults(session);
    int step = 0;
    const bench::IterationTimes times = bench::timeIterations(
        state, [&] { session.setQuery("note " + std::to_string(step++)); },
        [&] { waitForResults(session); });
    waitForResults(session);
    state.counters["events"] = static_cast<double>(f.texts->size());
    state.counters["median_ms"] = times.median * 1e3;
    state.counters["worst_ms"] = times.worst * 1e3;
    state.counters["mean_ms"] = times.mean * 1e3;
}

// What a change of the history costs the main thread once the model has folded its texts on the
// pool: the panel's index taking them over.
void HistorySearchIndexUpdate(benchmark::State& state) {
    SearchFixture& f = fixture();
    HistorySearchIndex index;
    index.current(*f.model);
    std::vector<SystemActivity> activity;
    const bench::IterationTimes times = bench::timeIterations(
        state, [&] { benchmark::DoNotOptimize(index.current(*f.model)->texts->size()); },
        [&] {
            activity.push_back(
                SystemActivity::make(Uuid::random(), f.clock.now(), SystemActivity::Kind::woke));
            f.model->setSystemActivity(activity);
            bench::longestTurnUntil([&] { return f.model->historySearchTexts() != nullptr; });
        });
    state.counters["median_ms"] = times.median * 1e3;
    state.counters["worst_ms"] = times.worst * 1e3;
}

// The panel shown, as the hotkey shows it: a session made over the history and its first results
// written. "longestTurnMs" is the longest the main thread was held (≤ 50). Over the full history
// just changed, its texts folded on the main thread as every showing did before (0); over the
// full history with the texts the model folded off the main thread (1); over an empty history,
// the baseline (2).
void HistorySearchPanelShown(benchmark::State& state) {
    SearchFixture& f = fixture();
    static MemoryPreferences emptyPreferences;
    static FakeModelServices emptyServices;
    static AppModel empty(emptyPreferences, emptyServices, [] {
        AppModelArguments arguments;
        arguments.dataHome = "/nonexistent/kestrune-bench-empty";
        arguments.clock = &fixture().clock;
        return arguments;
    }());
    const int which = static_cast<int>(state.range(0));
    AppModel& model = which == 2 ? empty : *f.model;
    std::vector<SystemActivity> activity;
    bench::Turn longest;
    for (auto _ : state) {
        state.PauseTiming();
        if (which != 2) {
            // A new event, so that the history's revision moves.
            activity.push_back(
                SystemActivity::make(Uuid::random(), f.clock.now(), SystemActivity::Kind::woke));
            model.setSystemActivity(activity);
        }
        while (which != 0 && !model.historySearchTexts()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        state.ResumeTiming();
        std::unique_ptr<HistorySearchSession> session;
        longest.keepLongest(bench::mainThreadSecondsOf(
            [&] { session = std::make_unique<HistorySearchSession>(model); }));
        longest.keepLongest(bench::longestTurnUntil([&] { return !session->searching(); }));
        state.PauseTiming();
        session.reset();
        // The model's own fold of the changed history, outside the measurement.
        while (which != 2 && !model.historySearchTexts()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        state.ResumeTiming();
    }
    bench::reportTurn(state, "longestTurn", longest, 50);
}

// A scan that finds nothing reads every text; against a bare substring scan of the same texts.
void HistorySearchNoMatchScan(benchmark::State& state) {
    SearchFixture& f = fixture();
    const std::atomic<bool> cancelled{false};
    const HistorySearchTexts& texts = *f.texts;
    bench::PairedRuns runs;
    for (auto _ : state) {
        std::size_t found = 0;
        const double measured = bench::secondsOf(
            [&] { found = matchHistory(texts, absent, historySearchLimit, cancelled)->size(); });
        const double baseline = bench::secondsOf([&] {
            for (const auto& text : texts) {
                found += std::string_view(*text).find(absent) != std::string_view::npos;
            }
        });
        benchmark::DoNotOptimize(found);
        state.SetIterationTime(measured);
        runs.add(measured, baseline);
    }
    runs.report(state, "scan", "bare");
}

// Twenty keystrokes at once: the most scans running together while they settle.
void HistorySearchBurst(benchmark::State& state) {
    SearchFixture& f = fixture();
    int most = 0;
    for (auto _ : state) {
        HistorySearchSession session(*f.model);
        std::string query;
        for (int key = 0; key < 20; ++key) {
            query += static_cast<char>('q' + key % 5);
            session.setQuery(query);
            most = std::max(most, HistorySearchSession::scanPool().activeThreadCount());
        }
        while (session.searching()) {
            most = std::max(most, HistorySearchSession::scanPool().activeThreadCount());
            QEventLoop loop;
            QObject::connect(&session, &HistorySearchSession::changed, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    state.counters["most_scans_at_once"] = most;
}

// The search panel shown by its controller, as the shortcut shows it: the showing and every turn
// until its first results are written and painted. A new controller each iteration, so that each
// first showing makes its panel: at the showing, as before (0), or ahead of time, when the
// program was idle (1). The baseline in the same run: a later showing of the same panel. Goal: a
// first showing ≤ 16 ms, and no longer than a later one. In this process on the offscreen
// platform, for profiling; `HistorySearchPanelFirstShow` times the whole program as a person meets
// it.
void HistorySearchPanelFirstShowAlone(benchmark::State& state) {
    SearchFixture& f = fixture();
    const bool ahead = state.range(0) == 1;
    const auto shown = [&](HistorySearchController& search) {
        bench::Turn held = bench::mainThreadSecondsOf([&] { search.show(); });
        held.keepLongest(
            bench::longestTurnUntil([&] { return !search.view()->session().searching(); }));
        for (int turn = 0; turn < 3; ++turn) {
            held.keepLongest(bench::mainThreadSecondsOf([] { QCoreApplication::processEvents(); }));
        }
        return held;
    };
    std::vector<bench::Turn> first;
    std::vector<bench::Turn> later;
    for (auto _ : state) {
        HistorySearchController search(*f.model, std::make_unique<testing::FakeGlobalShortcut>(),
                                       std::make_unique<RecordingPasteboard>());
        if (ahead) {
            search.prepare();
            // Made ahead as the program makes it, long before a person asks: its rows are all
            // made by then, a few a turn.
            bench::longestTurnUntil([&] {
                const HistorySearchView& view = *search.view();
                return !view.session().searching() &&
                       view.rows().size() ==
                           static_cast<qsizetype>(view.session().results().size());
            });
        }
        const bench::Turn firstShow = shown(search);
        first.push_back(firstShow);
        state.SetIterationTime(firstShow.wall);
        search.panel()->hide();
        QCoreApplication::processEvents();
        later.push_back(shown(search));
        search.panel()->hide();
        QCoreApplication::processEvents();
    }
    bench::reportTurns(state, "first_show", first, 16);
    bench::reportTurns(state, "later_show", later);
    state.counters["first_x_later"] = bench::judged(bench::turnFigures(first).median) /
                                      bench::judged(bench::turnFigures(later).median);
}

BENCHMARK(HistorySearchKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(HistorySearchIndexUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(HistorySearchNoMatchScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(HistorySearchBurst)->Iterations(10);
BENCHMARK(HistorySearchPanelFirstShowAlone)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySearchPanelShown)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
