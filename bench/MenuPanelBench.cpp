// Opening the tray panel on a full history: 22,000 events, the newest 200 of them clipboard items
// that the panel leaves out, and 3,000 memory records. Each iteration marks the panel's rows stale
// while it is hidden (as a history change does) and times showing it, which derives the six
// recent events and three clips afresh and builds their rows. Target: at most 10 ms.

#include "app/model/AppModel.h"
#include "app/ui/menubar/MenuBarPanel.h"
#include "support/FakeModelServices.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/WidgetApplication.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int journalEvents = 19'000;
constexpr int memoryRecords = 3'000;
constexpr Date newest = Date(800'000'000);

MemoryRecord memoryRecord(int step) {
    MemoryRecord record;
    record.id = "record-" + std::to_string(step);
    // The newest 200 are clipboard items, the rest application launches.
    record.kind = step < 200 ? MemoryRecord::Kind::clipboard : MemoryRecord::Kind::appLaunched;
    record.timestamp = newest.addingSeconds(-step * 20.0);
    record.observedAt = record.timestamp;
    record.title = step < 200 ? "Copied text" : "Editor";
    record.text = "Meeting notes, item " + std::to_string(step);
    return record;
}

struct Fixture {
    Fixture() {
        Journal journal;
        for (int step = 0; step < journalEvents; ++step) {
            Event event;
            event.id = "event-" + std::to_string(step);
            event.timestamp = newest.addingSeconds(-5000.0 - step * 600.0);
            event.intervalStart = event.timestamp;
            event.title = "Editor changed " + std::to_string(step);
            event.subtitle = "/usr/share/applications/editor-" + std::to_string(step) + ".desktop";
            event.symbol = "app";
            journal.events.push_back(std::move(event));
        }
        std::vector<MemoryRecord> memory;
        for (int step = 0; step < memoryRecords; ++step) {
            memory.push_back(memoryRecord(step));
        }
        AppModelArguments arguments;
        arguments.dataHome = "/nonexistent/kestrune-bench";
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setRange("all");
        model->setJournal(std::move(journal));
        services.memory->replace(std::move(memory));
        // The memory events are built off the main thread.
        bench::longestTurnUntil([this] { return !model->memoryEventsBuilding(); });
        panel = std::make_unique<MenuBarPanel>(*model, MenuActions{});
    }

    MemoryPreferences preferences;
    FakeModelServices services;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MenuBarPanel> panel;
};

void MenuPanelOpen(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    // Kept until the process ends, like the application: a panel destroyed after Qt's own
    // statics crashes at exit.
    static Fixture& f = *new Fixture();
    std::vector<MemoryRecord> records = f.services.memory->records();
    bench::timeIterations(
        state, [&] { f.panel->showAt(std::nullopt); },
        [&] {
            f.panel->hide();
            // An unchanged archive announced again: the hidden panel's rows go stale.
            f.services.memory->replace(records);
            bench::longestTurnUntil([] { return !f.model->memoryEventsBuilding(); });
        });
    state.counters["events"] = static_cast<double>(f.model->historyEventCount());
    state.counters["rows"] = static_cast<double>(f.panel->content().rows().events.size());
}

BENCHMARK(MenuPanelOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
