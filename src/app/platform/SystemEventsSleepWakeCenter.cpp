#include "app/platform/SystemEventsSleepWakeCenter.h"

#include "app/platform/SystemEvents.h"

#include <vector>

namespace kestrune {

SystemEventsSleepWakeCenter::SystemEventsSleepWakeCenter(SystemEvents& events) {
    QObject::connect(&events, &SystemEvents::willSleep, &receiver_,
                     [this] { post(Kind::willSleep); });
    QObject::connect(&events, &SystemEvents::didWake, &receiver_, [this] { post(Kind::didWake); });
}

SleepWakeCenter::Token SystemEventsSleepWakeCenter::observe(Kind kind,
                                                            std::function<void()> handler) {
    const Token token = next_++;
    handlers_.emplace(token, std::make_pair(kind, std::move(handler)));
    return token;
}

void SystemEventsSleepWakeCenter::remove(Token token) {
    handlers_.erase(token);
}

void SystemEventsSleepWakeCenter::post(Kind kind) {
    // A handler may add or remove registrations: those present now run, unless removed first.
    std::vector<Token> tokens;
    for (const auto& [token, entry] : handlers_) {
        if (entry.first == kind) {
            tokens.push_back(token);
        }
    }
    for (const Token token : tokens) {
        const auto found = handlers_.find(token);
        if (found != handlers_.end()) {
            // A copy: the handler may remove itself while it runs.
            const std::function<void()> handler = found->second.second;
            handler();
        }
    }
}

} // namespace kestrune
