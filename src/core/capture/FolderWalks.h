#pragma once

#include "core/platform/Clock.h"
#include "core/platform/Date.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrune {

// Walks of folders that may never return (a mount whose server went away, a hard network mount),
// each on a thread of its own, so that no pool of the program ever waits in one. The caller waits
// for a walk only as long as it allows; a walk that has not returned by then runs on by itself,
// and its folder is "not answering" until it returns: no second walk of that folder starts
// meanwhile. So there is at most one thread per folder, however many captures ask.
//
// The work must own what it uses, or be given things that live as long as the process: it may
// outlive the caller and this object. Any thread may call; walks of different folders run at once.
class FolderWalks {
public:
    // `clock`: the waits are counted on its continuous time, and a walk's start is read from its
    // wall clock.
    explicit FolderWalks(Clock& clock = systemClock());
    FolderWalks(const FolderWalks&) = delete;
    FolderWalks& operator=(const FolderWalks&) = delete;
    // Leaves the walks in flight running.
    ~FolderWalks();

    // What a walk came to.
    template <class T> struct Walked {
        // What the walk returned within the wait.
        std::optional<T> result;
        // Else, when the walk that has not returned began: this call's, or an earlier one's that
        // is still in flight (this call then started nothing). Both absent: the caller's stop
        // came first.
        std::optional<Date> notAnsweringSince;
    };

    // Runs `work` for `folder` on a thread of its own and waits at most `seconds` for it (or
    // until `stop`). The work's stop token is requested once nobody waits for it any more. An
    // exception of the work is thrown here when it came within the wait; a thread that cannot be
    // made throws std::system_error. `overdue`, when given, is called on this thread once the
    // walk has taken `overdueAfter` seconds of the wait without returning, so the caller can say
    // that the folder does not answer before the wait ends.
    template <class T>
    Walked<T> walk(const std::string& folder, double seconds,
                   std::function<T(std::stop_token)> work, std::stop_token stop = {},
                   double overdueAfter = 0, const std::function<void()>& overdue = {});

    // When the walk of `folder` in flight began; nothing when none is.
    std::optional<Date> notAnsweringSince(const std::string& folder) const;
    // The walks whose threads have not ended.
    std::size_t inFlight() const;
    // Waits until no walk is in flight: for tests and benchmarks, which end what they held first.
    void waitUntilNoneInFlight() const;

    // "not answering since 14:02", the time as the program writes short times.
    static std::string notAnswering(Date since);

private:
    struct Registry {
        mutable std::mutex mutex;
        mutable std::condition_variable ended;
        std::map<std::string, Date> inFlight;
    };
    struct Started {
        // Set when a walk of the folder was in flight already.
        std::optional<Date> busySince;
        Date at;
    };

    // Registers the folder and runs `body` on a thread of its own, which lets the folder go once
    // `body` has returned (and what it holds is gone), then runs `ended`; starts nothing when the
    // folder is in flight.
    Started start(const std::string& folder, std::function<void()> body,
                  std::function<void()> ended);
    // Sleeps on the clock until `returned` or `stop` is requested, at most `seconds`; calls
    // `overdue` (when given) once `overdueAfter` of them have passed first.
    void waitFor(std::stop_token returned, double seconds, std::stop_token stop,
                 double overdueAfter, const std::function<void()>& overdue);

    Clock& clock_;
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
};

template <class T>
FolderWalks::Walked<T>
FolderWalks::walk(const std::string& folder, double seconds, std::function<T(std::stop_token)> work,
                  std::stop_token stop, double overdueAfter, const std::function<void()>& overdue) {
    // What the walk leaves for its waiter; shared, as the walk may outlive the wait.
    struct Slot {
        std::mutex mutex;
        std::optional<T> result;
        std::exception_ptr error;
        std::stop_source returned;
        std::stop_source cancel;
    };
    if (stop.stop_requested()) {
        return {};
    }
    auto slot = std::make_shared<Slot>();
    const Started started = start(
        folder,
        [slot, work = std::move(work)] {
            std::optional<T> result;
            std::exception_ptr error;
            try {
                result.emplace(work(slot->cancel.get_token()));
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(slot->mutex);
            slot->result = std::move(result);
            slot->error = error;
        },
        [slot] { slot->returned.request_stop(); });
    if (started.busySince) {
        return {std::nullopt, started.busySince};
    }
    {
        std::stop_callback forward(stop, [&slot] { slot->cancel.request_stop(); });
        waitFor(slot->returned.get_token(), seconds, stop, overdueAfter, overdue);
    }
    std::lock_guard lock(slot->mutex);
    if (slot->error) {
        std::rethrow_exception(slot->error);
    }
    if (slot->result) {
        return {std::move(slot->result), std::nullopt};
    }
    slot->cancel.request_stop();
    if (stop.stop_requested()) {
        return {};
    }
    return {std::nullopt, started.at};
}

} // namespace kestrune
