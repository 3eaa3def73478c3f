/*
 * Queues release functions and runs them one by one, in order, on a single thread shared by the
 * whole process. The mutex guards the queue and both flags, and one condition variable serves the
 * worker as well as callers waiting for the queue to drain.
 */
#include "app/platform/BackgroundRelease.h"

#include "app/platform/BackgroundWork.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kestrune::BackgroundRelease {

namespace {

class Releaser {
public:
    void add(std::function<void()> release) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(release));
            // Tested under the mutex, so two first callers cannot both start a thread.
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { run(); });
            }
        }
        changed_.notify_all();
    }

    void waitUntilEmpty() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.empty() && !releasing_; });
    }

    // What is still waiting is freed before the process ends its static objects.
    ~Releaser() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    void run() {
        BackgroundWork::lowerCurrentThread();
        std::unique_lock lock(mutex_);
        for (;;) {
            // Stopping alone does not end the loop: with three releases waiting at shutdown, the
            // three run first and the empty queue then returns.
            changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) {
                return;
            }
            std::function<void()> release = std::move(waiting_.front());
            waiting_.pop_front();
            releasing_ = true;
            // Unlocked while running, so a release that hands over another value through later()
            // does not deadlock.
            lock.unlock();
            release();
            // Destroys what the function captured while still unlocked and before releasing_
            // clears, so waitUntilEmpty() covers the captures too.
            release = nullptr;
            lock.lock();
            releasing_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    bool releasing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Releaser& releaser() {
    static Releaser instance;
    return instance;
}

} // namespace

void later(std::function<void()> release) { releaser().add(std::move(release)); }

void waitUntilReleased() { releaser().waitUntilEmpty(); }

} // namespace kestrune::BackgroundRelease
