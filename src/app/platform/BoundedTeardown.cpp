#include "app/platform/BoundedTeardown.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrune {

void runBounded(const std::function<void()>& teardown, std::chrono::milliseconds limit,
                const std::function<void()>& overrun) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, limit, [&] { return done; })) {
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

} // namespace kestrune
