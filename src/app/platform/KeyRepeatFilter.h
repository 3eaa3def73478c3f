#pragma once

#include <cstdint>

namespace kestrune {

// Tells the user's presses of a grabbed key from the X server's auto-repeat, which sends either
// presses while the key is held or a release and a press stamped with one time.
class KeyRepeatFilter {
public:
    // True for a press the user made; `time` is the event's server time.
    bool press(std::uint32_t time) {
        const bool repeat = down_ || (releasedAt_ != 0 && time == releasedAt_);
        down_ = true;
        return !repeat;
    }
    void release(std::uint32_t time) {
        down_ = false;
        releasedAt_ = time;
    }
    // The grab was given up: no key is held any more.
    void reset() { down_ = false; }

private:
    bool down_ = false;
    std::uint32_t releasedAt_ = 0;
};

} // namespace kestrune
