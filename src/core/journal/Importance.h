#pragma once

#include "core/platform/RawEnum.h"

#include <string_view>
#include <utility>

namespace kestrune {

// The weight a producer gives an event.
enum class Importance {
    prominent,
    routine,
};

template <> struct RawValues<Importance> {
    static constexpr std::pair<Importance, std::string_view> table[] = {
        {Importance::prominent, "prominent"},
        {Importance::routine, "routine"},
    };
};

} // namespace kestrune
