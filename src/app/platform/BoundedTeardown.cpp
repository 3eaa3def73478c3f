/*
 * Two watchdogs that leave the work on the calling thread and do the timing on a second one,
 * joined before the function returns. The first bounds the whole run; the second bounds only the
 * time since the progress number last changed.
 */
#include "app/platform/BoundedTeardown.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace kestrune {

void runBounded(const std::function<void()>& teardown, std::chrono::milliseconds limit,
                const std::function<void()>& overrun) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        // The predicate covers a teardown that ends before this wait begins, when the notification
        // finds nobody waiting. The result is false only when the limit has passed and done is
        // still unset.
        if (!changed.wait_for(lock, limit, [&] { return done; })) {
            // Held during a long overrun, the mutex would block the calling thread where it sets
            // done.
            lock.unlock();
            overrun();
        }
    });
    teardown();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    watcher.join();
}

void runWhileProgressing(const std::function<void()>& work,
                         const std::function<std::uint64_t()>& progress, double stallSeconds,
                         const std::function<void()>& stalled, Clock& clock) {
    // Looks often enough that a stall is told within a small part of its bound beyond it.
    const double look = std::min(0.5, stallSeconds / 5);
    std::stop_source done;
    std::thread watcher([&, token = done.get_token()] {
        std::uint64_t seen = progress();
        double movedAt = clock.continuousNow();
        while (clock.sleep(look, token)) {
            const std::uint64_t now = progress();
            const double at = clock.continuousNow();
            // Differing is enough, so a number that falls counts as progress too.
            if (now != seen) {
                seen = now;
                movedAt = at;
            } else if (at - movedAt >= stallSeconds) {
                stalled();
                return;
            }
        }
    });
    // Also when the work throws: a running watcher must not outlive what it looks at.
    struct Joining {
        std::stop_source& done;
        std::thread& watcher;
        ~Joining() {
            done.request_stop();
            watcher.join();
        }
    } joining{done, watcher};
    work();
}

} // namespace kestrune
