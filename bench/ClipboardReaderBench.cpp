// The X11 clipboard reader while a 50 MB image is on the clipboard, on an Xvfb server of its own:
// the owner announces the image with INCR at 50,000,000 bytes, as a large transfer must, and the
// reader has to refuse it before fetching. Peak resident memory from the moment the image is
// offered until its offer is handled, above the idle memory just before (target: under 2 MB).
// Skipped when Xvfb is not installed.

#include "app/platform/XcbClipboard.h"
#include "core/memory/ClipboardOffer.h"
#include "support/BenchApplication.h"
#include "support/PeakMemory.h"
#include "support/ScriptedX11Owner.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Owner = ScriptedX11Owner;

// Runs the event loop until the reader has handed over `count` offers; false when none came in
// time (the limit only guards against a hang).
bool offeredBy(const std::vector<ClipboardOffer>& offers, std::size_t count) {
    QDeadlineTimer limit(30'000);
    while (offers.size() < count && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return offers.size() >= count;
}

void ClipboardReaderHugeImagePeakMemory(benchmark::State& state) {
    bench::benchApplication();
    XvfbServer server;
    if (server.display().empty()) {
        state.SkipWithError("needs Xvfb for an X server of its own, and it is not installed");
        return;
    }
    XcbClipboard clipboard(server.display());
    std::vector<ClipboardOffer> offers;
    QObject::connect(&clipboard, &Clipboard::offered,
                     [&offers](const ClipboardOffer& offer) { offers.push_back(offer); });
    clipboard.start();
    // Idle is the reader after it has read a small text, so its own buffers are made.
    std::unique_ptr<Owner> owner;
    do {
        owner = std::make_unique<Owner>(
            server.display(),
            std::vector<std::pair<std::string, std::string>>{{"text/plain;charset=utf-8", "idle"}});
    } while (!offeredBy(offers, 1) && offers.empty());

    std::size_t mostAbove = 0;
    std::size_t idle = 0;
    bool refused = true;
    for (auto _ : state) {
        owner.reset();
        const std::size_t before = offers.size();
        bench::PeakMemory::resetResidentPeak();
        idle = bench::PeakMemory::resident();
        owner = std::make_unique<Owner>(
            server.display(),
            std::vector<std::pair<std::string, std::string>>{{"image/png", ""}},
            Owner::Behaviour::huge);
        if (!offeredBy(offers, before + 1)) {
            state.SkipWithError("the reader offered nothing for the image");
            return;
        }
        const std::size_t peak = bench::PeakMemory::residentPeak();
        mostAbove = std::max(mostAbove, peak > idle ? peak - idle : 0);
        refused = refused && offers.back().announces(ClipboardOffer::pngType) &&
                  offers.back().content(ClipboardOffer::pngType) == nullptr;
    }
    clipboard.stop();
    state.counters["idle_MB"] = static_cast<double>(idle) / 1e6;
    state.counters["peak_above_idle_MB"] = static_cast<double>(mostAbove) / 1e6;
    // 1 when every offer announced the image without its bytes: seen, and refused unfetched.
    state.counters["image_refused"] = refused ? 1 : 0;
}
BENCHMARK(ClipboardReaderHugeImagePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
