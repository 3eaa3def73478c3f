#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// A name on one line, for lists and menus: each run of line breaks, with the blanks around it,
// becomes one space; breaks at either end go. What is stored keeps them.
std::string oneLineName(std::string_view name);

} // namespace kestrune
