#include "core/platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <sys/prctl.h>

namespace kestrune {
namespace {

double seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double readClock(clockid_t id) {
    timespec time{};
    ::clock_gettime(id, &time);
    return seconds(time);
}

// The condition variable waits on the monotonic clock, which stops while the computer sleeps.
// Waking at least this often lets time spent asleep count, as the continuous clock does.
constexpr double longestWait = 1.0;

// A sleep asks for no tolerance: without this the kernel may let each one run 50 µs late, which
// a walk that pauses a millisecond every thousand entries pays hundreds of times. The thread's
// own slack comes back when the sleep ends.
class NoTimerSlack {
public:
    NoTimerSlack() : previous_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
        if (previous_ > 1) {
            ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        }
    }
    ~NoTimerSlack() {
        if (previous_ > 1) {
            ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
        }
    }
    NoTimerSlack(const NoTimerSlack&) = delete;
    NoTimerSlack& operator=(const NoTimerSlack&) = delete;

private:
    int previous_;
};

} // namespace

Date SystemClock::now() const {
    return Date::fromUnix(readClock(CLOCK_REALTIME));
}

double SystemClock::continuousNow() const {
    return readClock(CLOCK_BOOTTIME);
}

bool SystemClock::sleep(double seconds, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    if (!(seconds > 0)) {
        return true;
    }
    const double deadline = continuousNow() + seconds;
    const NoTimerSlack precise;
    std::mutex mutex;
    std::condition_variable_any woken;
    bool stopped = false;
    // Set under the lock so a request between the check and the wait cannot be missed.
    std::stop_callback onStop(stop, [&] {
        std::lock_guard lock(mutex);
        stopped = true;
        woken.notify_all();
    });
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopped) {
            return false;
        }
        double remaining = deadline - continuousNow();
        if (remaining <= 0) {
            return true;
        }
        auto wait = std::chrono::duration<double>(std::min(remaining, longestWait));
        woken.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(wait),
                       [&] { return stopped; });
    }
}

Clock& systemClock() {
    // Never destroyed, like FileSystem::real(): pool threads may still use it at exit.
    static SystemClock* const clock = new SystemClock;
    return *clock;
}

ManualClock::ManualClock(Date now, double continuous) : now_(now), continuous_(continuous) {}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double ManualClock::continuousNow() const {
    std::lock_guard lock(mutex_);
    return continuous_;
}

bool ManualClock::sleep(double seconds, std::stop_token stop) {
    std::function<void(double)> hook;
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(seconds);
        if (stop.stop_requested()) {
            return false;
        }
        if (seconds > 0) {
            now_ = now_.addingSeconds(seconds);
            continuous_ += seconds;
        }
        hook = hook_;
    }
    if (hook) {
        hook(seconds);
    }
    return !stop.stop_requested();
}

void ManualClock::setNow(Date now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

void ManualClock::setContinuous(double seconds) {
    std::lock_guard lock(mutex_);
    continuous_ = seconds;
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ = now_.addingSeconds(seconds);
    continuous_ += seconds;
}

std::vector<double> ManualClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

void ManualClock::setSleepHook(std::function<void(double)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

} // namespace kestrune
