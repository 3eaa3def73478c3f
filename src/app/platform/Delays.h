#pragma once

#include <QCoroTask>

namespace kestrune {

class Clock;

// Waits on the main thread without blocking it: the awaiting coroutine resumes on the main
// thread once the time has passed. A wait cannot be cancelled; its awaiter checks afterwards
// whether it still wants the result (a generation number, a QPointer).
class Delays {
public:
    Delays() = default;
    virtual ~Delays() = default;
    Delays(const Delays&) = delete;
    Delays& operator=(const Delays&) = delete;

    // Resumes after `seconds` of the continuous clock (time asleep counts). Zero, negative or
    // NaN seconds resume at the next turn of the event loop.
    virtual QCoro::Task<> wait(double seconds) = 0;
};

// Waits with Qt timers and checks the given clock's continuous time, at least once a second, so
// that time the computer spends asleep counts. The clock must outlive every wait.
class ClockDelays final : public Delays {
public:
    explicit ClockDelays(Clock& clock);

    QCoro::Task<> wait(double seconds) override;

private:
    Clock& clock_;
};

} // namespace kestrune
