// A burst of downloads at full size: 5,000 new files land in the download folder while the main
// window shows the Downloads list over a memory history of 10,000 downloads and a journal at full
// retention. The real memory service reads the folder, merges the newest matches into its archive
// and publishes it; the model merges the memory events and the list shows the new rows. Timed: the
// longest the main thread is held from the reading's start until the list has laid out the new
// rows (target 50 ms), against the same window's navigation in the same run.

#include "app/memory/MemoryHistoryService.h"
#include "app/model/AppModel.h"
#include "app/platform/XdgRecentFiles.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/journal/JournalStore.h"
#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Clock.h"
#include "support/BenchApplication.h"
#include "support/FakesButMemory.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/WindowServices.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int storedDownloads = 10'000;
constexpr int newFiles = 5'000;

// The fakes, but for the memory history: the real service on the bench's download folder.
class DownloadServices final : public bench::FakesButMemory {
public:
    explicit DownloadServices(RecentFiles& recentFiles, std::string downloads)
        : recentFiles_(recentFiles), downloads_(std::move(downloads)) {}

    std::unique_ptr<MemoryHistory> memoryHistory(std::string url, Preferences& preferences,
                                                 bool) override {
        writeStoredDownloads(url);
        MemoryHistoryService::Facilities facilities;
        facilities.recentFiles = &recentFiles_;
        facilities.defaultFolders = {downloads_};
        auto made = std::make_unique<MemoryHistoryService>(url, preferences, true,
                                                           std::move(facilities), systemClock());
        memory = made.get();
        return made;
    }

    MemoryHistoryService* memory = nullptr;

private:
    // The downloads of the last week, one every minute, already recorded.
    void writeStoredDownloads(const std::string& url) const {
        MemoryArchive archive;
        archive.fileHistoryStarted = true;
        const Date now = systemClock().now();
        for (int i = 0; i < storedDownloads; ++i) {
            const std::string path = downloads_ + "/earlier-" + std::to_string(i) + ".zip";
            const Date date = now.addingSeconds(-60.0 * (i + 1));
            archive.records.push_back(
                {.id = MemoryRecord::fileID(MemoryRecord::Kind::downloaded, path, date),
                 .kind = MemoryRecord::Kind::downloaded,
                 .timestamp = date,
                 .title = "earlier-" + std::to_string(i) + ".zip",
                 .path = path,
                 .bytes = 1'000'000 + i,
                 .sourceURL = "https://example.org/files/earlier-" + std::to_string(i) + ".zip",
                 .observedAt = date});
        }
        archive.upsert({}, now, 7);
        std::filesystem::create_directories(std::filesystem::path(url).parent_path());
        MemoryHistoryStore store(url);
        store.load();
        store.save(archive);
    }

    RecentFiles& recentFiles_;
    std::string downloads_;
};

bool holds(const MemoryHistoryService& memory, const std::string& path) {
    for (const MemoryRecord& record : memory.records()) {
        if (record.path == path) {
            return true;
        }
    }
    return false;
}

void DownloadBurstMainThread(benchmark::State& state) {
    bench::ensureWidgetApplication();
    bench::TemporaryFolder folder("kestrune-download-burst");
    const std::string downloads = folder.path() + "/Downloads";
    std::filesystem::create_directories(downloads);
    RecentFileSources sources{.listPath = folder.path() + "/recently-used.xbel",
                              .downloadsFolder = downloads};
    // Readings are started by hand below: a long coalescing keeps the watcher out of the way.
    XdgRecentFiles recentFiles(sources, 3'600'000);
    DownloadServices services(recentFiles, downloads);
    MemoryPreferences preferences;
    AppModelArguments arguments;
    arguments.store = std::make_shared<JournalStore>(folder.path() + "/data/journal.json");
    arguments.dataHome = folder.path() + "/data";
    AppModel model(preferences, services, std::move(arguments));
    model.setRange("all");
    model.setJournal(bench::generatedJournal());
    MemoryHistoryService& memory = *services.memory;
    QCoro::waitFor(memory.load());
    memory.start();
    bench::longestTurnUntil([&] { return !memory.convertingFiles(); });
    bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });

    bench::WindowServices windowServices;
    WorkspaceView window(model, windowServices.services());
    model.navigate(WorkspaceDestination::downloads, true);
    window.resize(1280, 780);
    window.show();
    bench::longestTurnsFor(std::chrono::milliseconds(1000));

    bench::Turn burst;
    bench::Turn navigation;
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::string last;
        for (int i = 0; i < newFiles; ++i) {
            last = downloads + "/new-" + std::to_string(round) + "-" + std::to_string(i) + ".pdf";
            std::ofstream(last) << "x";
        }
        bench::Turn held = bench::mainThreadSecondsOf([&] { memory.metadataChanged(); });
        held.keepLongest(bench::longestTurnUntil([&] {
            return !memory.convertingFiles() && holds(memory, last) &&
                   !model.memoryEventsBuilding();
        }));
        held.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(500)));
        burst.keepLongest(held);
        state.SetIterationTime(held.wall);

        navigation.keepLongest(bench::mainThreadSecondsOf(
            [&] { model.navigate(WorkspaceDestination::applications, true); }));
        navigation.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(300)));
        model.navigate(WorkspaceDestination::downloads, true);
        bench::longestTurnsFor(std::chrono::milliseconds(300));
    }
    QCoro::waitFor(memory.finishWrites());
    state.counters["stored_downloads"] = storedDownloads;
    state.counters["new_files"] = newFiles;
    state.counters["records"] = static_cast<double>(memory.records().size());
    bench::reportTurn(state, "burst_longest", burst, 50);
    bench::reportTurn(state, "navigation_longest", navigation, 50);
    state.counters["burst_x_navigation"] = bench::judged(burst) / bench::judged(navigation);
}
BENCHMARK(DownloadBurstMainThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
