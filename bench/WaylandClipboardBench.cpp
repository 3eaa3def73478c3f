// A burst of 200 copies in 20 seconds, each made by a wl-copy of its own on a headless sway of
// the benchmark's own, read by the Wayland clipboard reader and judged by the memory history's
// rules on the main thread, as the service does. Reports the longest the main thread was held in
// one turn of its event loop (target: at most 16 ms, judged on wall time when the machine is
// quiet), the longest a copy took from the start of its wl-copy to its offer on the main thread
// (target: at most 1 s), and how many copies arrived. Skipped when sway cannot start.

#include "app/platform/WaylandClipboard.h"
#include "core/memory/ClipboardOffer.h"
#include "support/BenchApplication.h"
#include "support/HeadlessCompositor.h"
#include "support/MainThreadTurns.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using SteadyClock = std::chrono::steady_clock;

constexpr int copies = 200;
constexpr auto spacing = std::chrono::milliseconds(100);

void WaylandClipboardCopyBurst(benchmark::State& state) {
    bench::benchApplication();
    HeadlessCompositor compositor(HeadlessCompositor::Kind::sway);
    if (!compositor.failure().empty()) {
        state.SkipWithError(("sway cannot start here: " + compositor.failure()).c_str());
        return;
    }
    WaylandClipboard clipboard(compositor.socket());
    // When each copy's wl-copy started, set by the copying thread.
    std::mutex startsLock;
    std::array<SteadyClock::time_point, copies> starts{};
    std::size_t arrived = 0;
    double slowest = 0;
    std::string last;
    ClipboardRecording::RecordingRules rules;
    rules.excluded = [](const std::string&) { return false; };
    rules.unidentified = true;
    QObject::connect(&clipboard, &Clipboard::offered, [&](const ClipboardOffer& offer) {
        if (ClipboardRecording::record(offer, Date(0), rules)) {
            ++arrived;
        }
        const Bytes* text = offer.content(ClipboardOffer::textType);
        last = text != nullptr ? std::string(text->begin(), text->end()) : std::string();
        if (last.starts_with("copy ")) {
            const int number = std::stoi(last.substr(5));
            const std::scoped_lock locked(startsLock);
            if (number >= 0 && number < copies) {
                slowest = std::max(
                    slowest,
                    std::chrono::duration<double>(SteadyClock::now() - starts[number]).count());
            }
        }
    });
    clipboard.start();
    QDeadlineTimer limit(60'000);
    while (!clipboard.ready() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    bench::Turn held;
    for (auto _ : state) {
        arrived = 0;
        const std::string final = "copy " + std::to_string(copies - 1);
        std::atomic<bool> copied{false};
        std::thread copier([&] {
            const auto start = SteadyClock::now();
            for (int i = 0; i < copies; ++i) {
                std::this_thread::sleep_until(start + i * spacing);
                {
                    const std::scoped_lock locked(startsLock);
                    starts[i] = SteadyClock::now();
                }
                compositor.run({"wl-copy", QString::fromStdString("copy " + std::to_string(i))});
            }
            copied = true;
        });
        // The limit only ends a run that would otherwise hang.
        const QDeadlineTimer end(120'000);
        held.keepLongest(
            bench::longestTurnUntil([&] { return (copied && last == final) || end.hasExpired(); }));
        copier.join();
    }
    clipboard.stop();
    bench::reportTurn(state, "longest_main_thread_turn", held, 16);
    state.counters["longest_copy_to_offer_ms"] = slowest * 1e3;
    state.counters["copy_to_offer_goal_ms"] = 1000;
    state.counters["copies_recorded"] = static_cast<double>(arrived);
}
BENCHMARK(WaylandClipboardCopyBurst)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
