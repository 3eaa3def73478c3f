#pragma once

#include <string_view>

namespace kestrune {

// The text without spaces, tabs and carriage returns at either end: how the line-based
// configuration formats (desktop entries, dpkg's status, user-dirs.dirs) separate their values.
// Looks at the characters themselves: find_first_not_of searches the set of blanks once for every
// character, which shows over a status file's 100,000 lines.
constexpr std::string_view trimmedBlanks(std::string_view text) {
    constexpr auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace kestrune
