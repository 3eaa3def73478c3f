// The application model's history on the main thread, at full size: a journal at full retention
// (10,000 events), 200 imported installations, 2,000 activity records and 10,200 memory records
// (100 of them copied images).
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
#include "support/FakeModelServices.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/WindowServices.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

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
        // A hundred of the clips are copied images of about 90 kB each, as in a full archive.
        for (std::size_t at = 5, images = 0; at < memory.size() && images < 100;
             at += 8, ++images) {
            MemoryRecord& clip = memory[at];
            clip.title = "Copied image";
            clip.contentType = "Image";
            clip.text.reset();
            clip.payload = Bytes(90'000, static_cast<std::uint8_t>(images));
        }

        clock.setNow(journal.events.back().timestamp.addingSeconds(60));
        AppModelArguments arguments;
        arguments.dataHome = "/nonexistent/kestrune-bench";
        arguments.clock = &clock;
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setRange("all");
        model->setJournal(std::move(journal));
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
    // The fastest iteration of each benchmark, in seconds, for AppModelRatios.
    std::map<std::string, double> fastest;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

template <class Body, class Before = void (*)()>
void timed(
    benchmark::State& state, const std::string& name, Body&& body, Before&& before = [] {}) {
    fixture().fastest[name] = bench::timeIterations(state, body, before).fastest;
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
    auto& times = fixture().fastest;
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
        state.counters[name + "_ms"] = seconds * 1e3;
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

// The event loop's turns for a while after an action: the list lays itself out in later passes.
double longestTurnsFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    return bench::longestTurnUntil([end] { return std::chrono::steady_clock::now() >= end; });
}

// The main window over the fixture's history on the timeline, shown, its first layout passes run.
struct ShownWorkspace {
    explicit ShownWorkspace(AppModel& model) : window(model, services.services()) {
        model.setSearch("");
        model.navigate(WorkspaceDestination::timeline, false);
        window.resize(1280, 780);
        window.show();
        longestTurnsFor(std::chrono::milliseconds(1000));
    }

    bench::WindowServices services;
    WorkspaceView window;
};

// The longest the main thread is held by a sidebar destination and its list's later passes; the
// timeline is shown again after.
double navigationHeld(AppModel& model) {
    double held = bench::mainThreadSecondsOf(
        [&] { model.navigate(WorkspaceDestination::applications, true); });
    held = std::max(held, longestTurnsFor(std::chrono::milliseconds(300)));
    model.navigate(WorkspaceDestination::timeline, true);
    longestTurnsFor(std::chrono::milliseconds(300));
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

    double navigation = 0;
    double keystroke = 0;
    for (auto _ : state) {
        const double held = navigationHeld(model);
        navigation = std::max(navigation, held);

        double typed = bench::mainThreadSecondsOf([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
            QCoreApplication::sendEvent(search, &press);
        });
        typed = std::max(typed, longestTurnsFor(std::chrono::milliseconds(300)));
        keystroke = std::max(keystroke, typed);
        model.setSearch("");
        longestTurnsFor(std::chrono::milliseconds(300));
        state.SetIterationTime(std::max(held, typed));
    }
    state.counters["events"] = static_cast<double>(f.merged.size());
    state.counters["navigation_longest_ms"] = navigation * 1e3;
    state.counters["first_keystroke_longest_ms"] = keystroke * 1e3;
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
void WorkspaceArchiveChange(benchmark::State& state) {
    Fixture& f = fixture();
    AppModel& model = *f.model;
    ShownWorkspace shown(model);

    std::vector<MemoryRecord> records = f.memory;
    const Date first = records.front().timestamp;
    int step = static_cast<int>(records.size());
    double change = 0;
    double navigation = 0;
    double onMainThread = 1e9;
    for (auto _ : state) {
        records.push_back(memoryRecord(step++, first));
        const std::int64_t revision = model.historyRevision();
        std::vector<MemoryRecord> archive = records;
        double held =
            bench::mainThreadSecondsOf([&] { f.services.memory->replace(std::move(archive)); });
        held = std::max(held, bench::longestTurnUntil([&] {
                            return model.historyRevision() != revision &&
                                   !model.memoryEventsBuilding();
                        }));
        held = std::max(held, longestTurnsFor(std::chrono::milliseconds(300)));
        change = std::max(change, held);
        state.SetIterationTime(held);
        // What a change cost the main thread while it built and sorted the events there.
        onMainThread = std::min(onMainThread, bench::mainThreadSecondsOf([&] {
                                    std::vector<Event> events;
                                    events.reserve(records.size());
                                    for (const MemoryRecord& record : records) {
                                        events.push_back(record.event());
                                    }
                                    benchmark::DoNotOptimize(newestFirst(storedEvents(events)));
                                }));

        navigation = std::max(navigation, navigationHeld(model));
    }
    f.services.memory->replace(f.memory);
    bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });
    state.counters["memory_records"] = static_cast<double>(records.size());
    state.counters["archive_change_longest_ms"] = change * 1e3;
    state.counters["navigation_longest_ms"] = navigation * 1e3;
    state.counters["change_x_navigation"] = change / navigation;
    state.counters["build_on_main_thread_ms"] = onMainThread * 1e3;
}
BENCHMARK(WorkspaceArchiveChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A screenshot as a person copies one: 1440 × 900 pixels of window-like content, as PNG.
const Bytes& screenshot() {
    static const Bytes made = [] {
        QImage image(1440, 900, QImage::Format_RGB32);
        image.fill(QColor(236, 236, 236));
        QPainter painter(&image);
        for (int y = 0; y < 900; y += 24) {
            painter.fillRect(40 + (y % 7) * 9, y + 4, 900 - (y % 11) * 31, 14,
                             QColor(40 + y % 200, 90, 160 - y % 120));
        }
        painter.setPen(Qt::black);
        for (int y = 30; y < 900; y += 48) {
            painter.drawText(1000, y, QStringLiteral("Meeting notes, line %1").arg(y));
        }
        painter.end();
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return Bytes(data.begin(), data.end());
    }();
    return made;
}

// The fixture's memory with its clips replaced by the 200 a full clipboard history holds, every
// other one an image; `round` names them afresh, so no thumbnail is decoded yet.
std::vector<MemoryRecord> withClipboardHistory(const std::vector<MemoryRecord>& memory, Date now,
                                               int round) {
    std::vector<MemoryRecord> records;
    for (const MemoryRecord& record : memory) {
        if (record.kind != MemoryRecord::Kind::clipboard) {
            records.push_back(record);
        }
    }
    const SharedBytes image(screenshot());
    for (int i = 0; i < 200; ++i) {
        MemoryRecord clip;
        clip.kind = MemoryRecord::Kind::clipboard;
        clip.id = "clip-" + std::to_string(round) + "-" + std::to_string(i);
        clip.timestamp = now.addingSeconds(-60.0 * (i + 1));
        clip.observedAt = clip.timestamp;
        clip.appName = i % 3 == 0 ? "Firefox" : "Text Editor";
        if (i % 2 == 0) {
            clip.title = "Image 1440 × 900";
            clip.contentType = "Image";
            clip.payload = image;
        } else {
            clip.title = "Meeting notes, item " + std::to_string(i) +
                         ": the agenda, the figures of the quarter and who follows up on what";
            clip.contentType = "Text";
            clip.text = clip.title + std::string(2000, 'x');
        }
        records.push_back(std::move(clip));
    }
    return records;
}

// The Clipboard view opened from the sidebar over the full history with 200 clips, 100 of them
// screenshots (target 50 ms), and the first letter typed in its search field, one only the text
// clips hold (target 16 ms), each as the longest the main thread is held from the action until the
// rows and their thumbnails are shown. The baseline in the same run: the same window's navigation
// to Applications.
void ClipboardViewOpenAndType(benchmark::State& state) {
    Fixture& f = fixture();
    AppModel& model = *f.model;
    ShownWorkspace shown(model);

    double opening = 0;
    double keystroke = 0;
    double navigation = 0;
    std::size_t thumbnails = 0;
    std::size_t rows = 0;
    std::size_t made = 0;
    int round = 0;
    for (auto _ : state) {
        f.services.memory->replace(withClipboardHistory(f.memory, f.clock.now(), ++round));
        bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });
        longestTurnsFor(std::chrono::milliseconds(300));

        double opened = bench::mainThreadSecondsOf(
            [&] { model.navigate(WorkspaceDestination::clipboard, true); });
        opened = std::max(opened, longestTurnsFor(std::chrono::milliseconds(1500)));
        opened = std::max(opened, bench::longestTurnUntil(
                                      [] { return ClipboardImages::shared().pending() == 0; }));
        opening = std::max(opening, opened);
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
        double typed = bench::mainThreadSecondsOf([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
            QCoreApplication::sendEvent(search, &press);
        });
        typed = std::max(typed, longestTurnsFor(std::chrono::milliseconds(500)));
        keystroke = std::max(keystroke, typed);
        model.setSearch("");
        model.navigate(WorkspaceDestination::timeline, true);
        longestTurnsFor(std::chrono::milliseconds(300));
        state.SetIterationTime(std::max(opened, typed));

        navigation = std::max(navigation, navigationHeld(model));
    }
    f.services.memory->replace(f.memory);
    bench::longestTurnUntil([&] { return !model.memoryEventsBuilding(); });
    state.counters["open_longest_ms"] = opening * 1e3;
    state.counters["first_letter_longest_ms"] = keystroke * 1e3;
    state.counters["navigation_longest_ms"] = navigation * 1e3;
    state.counters["open_x_navigation"] = opening / navigation;
    state.counters["thumbnails_shown"] = static_cast<double>(thumbnails);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rows_made"] = static_cast<double>(made);
    state.counters["screenshot_kB"] = static_cast<double>(screenshot().size()) / 1e3;
}
BENCHMARK(ClipboardViewOpenAndType)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
