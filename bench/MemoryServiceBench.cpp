// The memory service at full size (10,000 file records and 200 clips: 100 photographs of 0.2–1 MB
// and 100 prose and rich texts of up to 60 kB, about 50 MB): the main-thread time of one clipboard
// update against one copy of the archive (target ≤ 2×), the same with the model over the service,
// which merges the archive's events into the whole history after each change (the longest
// main-thread turn until it has: target ≤ 16 ms), and how many archive writes 20 updates within one
// second cause (target ≤ 2).

#include "app/memory/MemoryHistoryService.h"
#include "app/model/AppModel.h"
#include "core/journal/JournalStore.h"
#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Clock.h"
#include "support/BenchApplication.h"
#include "support/ClipboardContent.h"
#include "support/FakesButMemory.h"
#include "support/FaultyFiles.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/RunFigures.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const Date benchNow(800'000'000);

MemoryArchive fullArchive() {
    return bench::fullMemoryArchive(benchNow);
}

// A new folder named `prefix` and the process id, holding the full archive in
// "memory-history.json".
std::filesystem::path archiveFolder(const std::string& prefix) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    MemoryHistoryStore store((folder / "memory-history.json").string());
    store.load();
    store.save(fullArchive());
    return folder;
}

class ServiceFixture {
public:
    ServiceFixture() {
        application = bench::benchApplication();
        folder = archiveFolder("kestrune-memory-bench-");
        const std::string url = (folder / "memory-history.json").string();
        MemoryHistoryService::Facilities facilities;
        facilities.files = &files;
        service = std::make_unique<MemoryHistoryService>(url, preferences, true,
                                                         std::move(facilities), clock);
        QCoro::waitFor(service->load());
        QCoro::waitFor(service->finishWrites());
    }
    ~ServiceFixture() {
        service.reset();
        std::filesystem::remove_all(folder);
    }

    int writes() const {
        int count = 0;
        for (const std::string& path : files.openedPaths()) {
            count += path.find("/.memory-history.json.tmp-") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<QCoreApplication> application;
    std::filesystem::path folder;
    MemoryPreferences preferences;
    ManualClock clock{benchNow};
    FaultyFiles files;
    std::unique_ptr<MemoryHistoryService> service;
};

void MemoryServiceClipboardUpdate(benchmark::State& state) {
    ServiceFixture fixture;
    bench::PairedRuns runs;
    int step = 0;
    for (auto _ : state) {
        MemoryRecord clip =
            MemoryRecord::make(MemoryRecord::Kind::clipboard, fixture.clock.now(), "Copied text");
        clip.contentType = "Text";
        clip.text = "copy " + std::to_string(++step);
        std::vector<MemoryRecord> batch;
        batch.push_back(std::move(clip));
        const double update =
            bench::secondsOf([&] { fixture.service->update(std::move(batch), true); });
        const double copy = bench::secondsOf([&] {
            MemoryArchive copied = fixture.service->archive();
            benchmark::DoNotOptimize(copied);
        });
        runs.add(update, copy);
        state.SetIterationTime(update);
        QCoro::waitFor(fixture.service->finishWrites());
    }
    runs.report(state, "update", "copy");
}
BENCHMARK(MemoryServiceClipboardUpdate)->UseManualTime()->Iterations(10);

// The model's services with the real memory service in place of the fake one.
class ServiceModelServices final : public bench::FakesButMemory {
public:
    ServiceModelServices(FaultyFiles& files, Clock& clock) : files_(files), clock_(clock) {}

    std::unique_ptr<MemoryHistory> memoryHistory(std::string url, Preferences& preferences,
                                                 bool observeLive) override {
        MemoryHistoryService::Facilities facilities;
        facilities.files = &files_;
        auto made = std::make_unique<MemoryHistoryService>(std::move(url), preferences, observeLive,
                                                           std::move(facilities), clock_);
        service = made.get();
        return made;
    }

    MemoryHistoryService* service = nullptr;

private:
    FaultyFiles& files_;
    Clock& clock_;
};

// A clip copied with the model over the service and a journal at full retention: the service's
// update, then every main-thread turn until the model has merged the archive's events.
void MemoryServiceClipboardUpdateInModel(benchmark::State& state) {
    const std::unique_ptr<QCoreApplication> application = bench::benchApplication();
    const std::filesystem::path folder = archiveFolder("kestrune-memory-model-bench-");
    FaultyFiles files;
    ManualClock clock{benchNow};
    MemoryPreferences preferences;
    ServiceModelServices services(files, clock);
    std::vector<bench::Turn> updates;
    std::vector<bench::Turn> longestTurns;
    std::vector<bench::Turn> copies;
    {
        AppModelArguments arguments;
        arguments.store = std::make_shared<JournalStore>((folder / "journal.json").string());
        arguments.dataHome = folder.string();
        arguments.clock = &clock;
        AppModel model(preferences, services, std::move(arguments));
        model.setRange("all");
        model.setJournal(bench::generatedJournal());
        model.setLoaded(true);
        MemoryHistoryService& service = *services.service;
        QCoro::waitFor(service.load());
        QCoro::waitFor(service.finishWrites());
        bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });
        int step = 0;
        for (auto _ : state) {
            MemoryRecord clip =
                MemoryRecord::make(MemoryRecord::Kind::clipboard, clock.now(), "Copied text");
            clip.contentType = "Text";
            clip.text = "copy " + std::to_string(++step);
            std::vector<MemoryRecord> batch;
            batch.push_back(std::move(clip));
            const std::int64_t revision = model.historyRevision();
            const bench::Turn update =
                bench::mainThreadSecondsOf([&] { service.update(std::move(batch), true); });
            const bench::Turn turn = bench::longestTurnUntil([&] {
                return model.historyRevision() != revision && !model.memoryEventsBuilding();
            });
            const bench::Turn copy = bench::mainThreadSecondsOf([&] {
                MemoryArchive copied = service.archive();
                benchmark::DoNotOptimize(copied);
            });
            updates.push_back(update);
            longestTurns.push_back(turn);
            copies.push_back(copy);
            state.SetIterationTime(std::max(update.wall, turn.wall));
            QCoro::waitFor(service.finishWrites());
        }
    }
    std::filesystem::remove_all(folder);
    bench::reportTurns(state, "update", updates);
    bench::reportTurns(state, "copy", copies);
    state.counters["update_x_copy"] = bench::judged(bench::turnFigures(updates).median) /
                                      bench::judged(bench::turnFigures(copies).median);
    bench::reportTurns(state, "model_longest_turn", longestTurns, 16);
}
BENCHMARK(MemoryServiceClipboardUpdateInModel)->UseManualTime()->Iterations(10);

// Twenty updates that change nothing but the retention pass within one second: one write at
// most (the first pass may prune).
void MemoryServiceRepeatedUpdates(benchmark::State& state) {
    ServiceFixture fixture;
    const int before = fixture.writes();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            fixture.clock.advance(0.05);
            fixture.service->update({}, true);
        }
        QCoro::waitFor(fixture.service->finishWrites());
    }
    state.counters["writes"] = fixture.writes() - before;
}
BENCHMARK(MemoryServiceRepeatedUpdates)->Iterations(1);

// Twenty new clips within one second, each changing the archive: the save running when the
// burst starts and one more for the rest (target ≤ 2 writes).
void MemoryServiceTwentyNewClips(benchmark::State& state) {
    ServiceFixture fixture;
    const int before = fixture.writes();
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            fixture.clock.advance(0.05);
            MemoryRecord clip = MemoryRecord::make(MemoryRecord::Kind::clipboard,
                                                   fixture.clock.now(), "Copied text");
            clip.contentType = "Text";
            clip.text = "burst " + std::to_string(++step);
            std::vector<MemoryRecord> batch;
            batch.push_back(std::move(clip));
            fixture.service->update(std::move(batch), true);
        }
        QCoro::waitFor(fixture.service->finishWrites());
    }
    state.counters["writes"] = fixture.writes() - before;
}
BENCHMARK(MemoryServiceTwentyNewClips)->Iterations(1);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
