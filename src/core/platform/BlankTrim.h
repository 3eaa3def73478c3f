#pragma once

#include <string_view>

namespace kestrune {

// The text without spaces, tabs and carriage returns at either end: how the line-based
// configuration formats (desktop entries, dpkg's status, user-dirs.dirs) separate their values.
constexpr std::string_view trimmedBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace kestrune
