#pragma once

#include "core/activity/SleepWakeCenter.h"

#include <QObject>

#include <functional>
#include <map>
#include <utility>

namespace kestrune {

class SystemEvents;

// The recorder's SleepWakeCenter over the desktop's SystemEvents. Handlers run on the main thread
// inside the SystemEvents announcement, in order of registration, so every will-sleep handler has
// returned before the sleep is let go. Either of the two may go first.
class SystemEventsSleepWakeCenter final : public SleepWakeCenter {
public:
    explicit SystemEventsSleepWakeCenter(SystemEvents& events);

    Token observe(Kind kind, std::function<void()> handler) override;
    void remove(Token token) override;

private:
    void post(Kind kind);

    // Receives the announcements; going with this object, it disconnects them.
    QObject receiver_;
    Token next_ = 1;
    std::map<Token, std::pair<Kind, std::function<void()>>> handlers_;
};

} // namespace kestrune
