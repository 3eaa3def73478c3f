#pragma once

#include "core/platform/FunctionRef.h"

#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// The values a text made by fillIn gave a pattern's "{name}"s, in the pattern's order.
using PatternValues = std::vector<std::pair<std::string_view, std::string_view>>;

// Whether text is pattern filled in with some values, and which: the first reading, each value as
// short as the rest allows, that fits whole (a value may hold the words that follow it, so a
// reading is tried again with the value longer). `accept` is asked after each value is read, with
// the values so far, and a reading it refuses goes no further. The values view text. The pattern
// puts no two values side by side.
bool readPattern(std::string_view pattern, std::string_view text, PatternValues& values,
                 FunctionRef<bool(const PatternValues&)> accept);

} // namespace kestrune
