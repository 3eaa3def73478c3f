/*
 * Runs each folder walk on a detached thread and lets callers wait for it with a limit. start()
 * enters the folder in a shared registry, and the thread takes it out again when its body has
 * returned; the entry in between is what refuses a second walk. waitFor() sleeps on the clock
 * until the walk returns, the caller stops or the time is up. The registry's mutex guards the map,
 * which the query methods read too.
 */
#include "core/capture/FolderWalks.h"

#include "core/platform/ShortTime.h"

#include <thread>

namespace kestrune {

FolderWalks::FolderWalks(Clock& clock) : clock_(clock) {}

FolderWalks::~FolderWalks() = default;

FolderWalks::Started FolderWalks::start(const std::string& folder, std::function<void()> body,
                                        std::function<void()> ended) {
    std::lock_guard lock(registry_->mutex);
    // Looked up and entered under one lock, so two callers asking for the same folder cannot both
    // start a walk.
    if (const auto found = registry_->inFlight.find(folder); found != registry_->inFlight.end()) {
        return {found->second, found->second};
    }
    const Date at = clock_.now();
    registry_->inFlight.emplace(folder, at);
    try {
        // Detached: nobody may have to wait for it. It holds the registry, not this object.
        std::thread([registry = registry_, folder, body = std::move(body),
                     ended = std::move(ended)]() mutable {
            // `body` must not throw: an exception leaving a thread's function ends the process.
            // walk() catches what its work throws before it gets here.
            body();
            // What the walk holds goes before the walk counts as ended.
            body = nullptr;
            {
                std::lock_guard lock(registry->mutex);
                registry->inFlight.erase(folder);
            }
            registry->ended.notify_all();
            // Called after the folder is let go, so a waiter woken by it can start the next walk
            // of that folder at once.
            ended();
        }).detach();
    } catch (...) {
        // No thread was made, so nothing else would remove the entry and the folder would stay
        // busy for good. The lock is still held here.
        registry_->inFlight.erase(folder);
        throw;
    }
    return {std::nullopt, at};
}

void FolderWalks::waitFor(std::stop_token returned, double seconds, std::stop_token stop,
                          double overdueAfter, const std::function<void()>& overdue) {
    // The clock's sleep takes one token, so both reasons to wake are joined in this source.
    std::stop_source wake;
    std::stop_callback onReturn(returned, [&wake] { wake.request_stop(); });
    std::stop_callback onStop(stop, [&wake] { wake.request_stop(); });
    const double end = clock_.continuousNow() + seconds;
    // With `seconds` 10 and `overdueAfter` 2, this sleeps 2 seconds, calls `overdue`, then sleeps
    // about 8 more. With `overdueAfter` at 10 or above, `overdue` is not called.
    if (overdue && overdueAfter < seconds) {
        clock_.sleep(overdueAfter, wake.get_token());
        if (wake.stop_requested()) {
            return;
        }
        overdue();
    }
    // Counted from the start, so the time the first part overslept is not waited again.
    const double left = end - clock_.continuousNow();
    if (left > 0) {
        clock_.sleep(left, wake.get_token());
    }
}

std::optional<Date> FolderWalks::notAnsweringSince(const std::string& folder) const {
    std::lock_guard lock(registry_->mutex);
    const auto found = registry_->inFlight.find(folder);
    if (found == registry_->inFlight.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::size_t FolderWalks::inFlight() const {
    std::lock_guard lock(registry_->mutex);
    return registry_->inFlight.size();
}

void FolderWalks::waitUntilNoneInFlight() const {
    std::unique_lock lock(registry_->mutex);
    registry_->ended.wait(lock, [this] { return registry_->inFlight.empty(); });
}

std::string FolderWalks::notAnswering(Date since) {
    return "not answering since " + shortTimeText(since);
}

} // namespace kestrune
