#pragma once

#include <string_view>

namespace kestrune {

// Calls `line` for each line of `text`, without its line break ("\n", or "\r\n").
// Stops when `line` returns false.
template <class F> void forEachLine(std::string_view text, F&& line) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view current = text.substr(0, end);
        if (!current.empty() && current.back() == '\r') {
            current.remove_suffix(1);
        }
        if (!line(current)) {
            return;
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

} // namespace kestrune
