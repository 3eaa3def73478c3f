#pragma once

#include "core/activity/SleepWakeCenter.h"

#include <functional>
#include <map>
#include <utility>

namespace kestrune {

// A SleepWakeCenter that a test drives: post() runs the handlers of one kind at once, in order of
// registration, as the application's implementation does on the main thread.
class FakeSleepWakeCenter final : public SleepWakeCenter {
public:
    Token observe(Kind kind, std::function<void()> handler) override {
        const Token token = next_++;
        handlers_.emplace(token, std::make_pair(kind, std::move(handler)));
        return token;
    }

    void remove(Token token) override { handlers_.erase(token); }

    void post(Kind kind) {
        // A handler may remove registrations; run over a copy.
        const auto handlers = handlers_;
        for (const auto& [token, entry] : handlers) {
            if (entry.first == kind) {
                entry.second();
            }
        }
    }

    // Registrations still in place.
    std::size_t observerCount() const { return handlers_.size(); }

private:
    Token next_ = 1;
    std::map<Token, std::pair<Kind, std::function<void()>>> handlers_;
};

} // namespace kestrune
