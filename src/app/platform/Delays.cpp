#include "app/platform/Delays.h"

#include "core/platform/Clock.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kestrune {
namespace {

// Qt timers run on the monotonic clock, which stops while the computer sleeps; waking this often
// lets time asleep count.
constexpr double longestTimer = 1.0;

} // namespace

ClockDelays::ClockDelays(Clock& clock) : clock_(clock) {}

QCoro::Task<> ClockDelays::wait(double seconds) {
    // Nothing of this object is touched after the first wait: it may be gone by then.
    Clock& clock = clock_;
    const double deadline = clock.continuousNow() + (std::isnan(seconds) ? 0 : seconds);
    double remaining = deadline - clock.continuousNow();
    do {
        const auto slice = std::chrono::duration<double>(std::clamp(remaining, 0.0, longestTimer));
        QCoro::Task<> sleep = QCoro::sleepFor(std::chrono::ceil<std::chrono::milliseconds>(slice));
        co_await sleep;
        remaining = deadline - clock.continuousNow();
    } while (remaining > 0);
}

} // namespace kestrune
