#pragma once

#include <cstdint>
#include <functional>

namespace kestrune {

// Where the recorder learns that the computer is about to sleep or has woken. Handlers run on the
// main thread. The application's implementation holds the sleep back until every will-sleep
// handler has returned, so what a handler writes is on disk before the computer sleeps.
class SleepWakeCenter {
public:
    enum class Kind { willSleep, didWake };
    using Token = std::uint64_t;

    SleepWakeCenter() = default;
    virtual ~SleepWakeCenter() = default;
    SleepWakeCenter(const SleepWakeCenter&) = delete;
    SleepWakeCenter& operator=(const SleepWakeCenter&) = delete;

    // Registers a handler for every later notification of `kind`, until removed.
    virtual Token observe(Kind kind, std::function<void()> handler) = 0;
    // Unregisters; an unknown or already removed token is ignored.
    virtual void remove(Token token) = 0;
};

} // namespace kestrune
