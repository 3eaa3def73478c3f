// A burst of 200 copies in 20 seconds, each made by a wl-copy of its own on a headless sway of
// the benchmark's own, read by the Wayland clipboard reader and judged by the memory history's
// rules on the main thread, as the service does. Reports the longest the main thread was held in
// one turn of its event loop, in wall time (target: at most 16 ms), and how many copies arrived.
// Skipped when sway cannot start.

#include "app/platform/WaylandClipboard.h"
#include "core/memory/ClipboardOffer.h"
#include "support/BenchApplication.h"
#include "support/HeadlessCompositor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    std::size_t arrived = 0;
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
    });
    clipboard.start();
    QDeadlineTimer limit(60'000);
    while (!clipboard.ready() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    double longest = 0;
    for (auto _ : state) {
        arrived = 0;
        const std::string final = "copy " + std::to_string(copies - 1);
        std::atomic<bool> copied{false};
        std::thread copier([&] {
            const auto start = SteadyClock::now();
            for (int i = 0; i < copies; ++i) {
                std::this_thread::sleep_until(start + i * spacing);
                compositor.run({"wl-copy", QString::fromStdString("copy " + std::to_string(i))});
            }
            copied = true;
        });
        // The limit only ends a run that would otherwise hang.
        const QDeadlineTimer end(120'000);
        while (!(copied && last == final) && !end.hasExpired()) {
            const auto before = SteadyClock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(SteadyClock::now() - before)
                             .count());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        copier.join();
    }
    clipboard.stop();
    state.counters["longest_main_thread_turn_ms"] = longest;
    state.counters["copies_recorded"] = static_cast<double>(arrived);
}
BENCHMARK(WaylandClipboardCopyBurst)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
