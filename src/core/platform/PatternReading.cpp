/*
 * Matches a text against a pattern by backtracking: each call settles one braced name, then
 * recurses on the remaining pattern and text. values acts as a stack shared by all levels, and a
 * failed branch removes what it added.
 */
#include "core/platform/PatternReading.h"

namespace kestrune {

namespace {

bool readFrom(std::string_view pattern, std::string_view text, PatternValues& values,
              FunctionRef<bool(const PatternValues&)> accept) {
    const std::size_t open = pattern.find('{');
    if (open == std::string_view::npos) {
        return pattern == text;
    }
    const std::size_t close = pattern.find('}', open);
    if (close == std::string_view::npos || !text.starts_with(pattern.substr(0, open))) {
        return false;
    }
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    const std::string_view rest = pattern.substr(close + 1);
    text.remove_prefix(open);
    const std::string_view following = rest.substr(0, rest.find('{'));
    if (following.empty()) {
        if (!rest.empty()) {
            return false;
        }
        // A value that ends the pattern takes all the remaining text, even if empty.
        values.emplace_back(name, text);
        if (accept(values)) {
            return true;
        }
        values.pop_back();
        return false;
    }
    // Tries each place where the following words occur, nearest first. With "{n} copy" and "a copy
    // copy", "a" leaves " copy copy" unmatched, so n becomes "a copy".
    for (std::size_t end = text.find(following); end != std::string_view::npos;
         end = text.find(following, end + 1)) {
        values.emplace_back(name, text.substr(0, end));
        if (accept(values) && readFrom(rest, text.substr(end), values, accept)) {
            return true;
        }
        values.pop_back();
    }
    return false;
}

} // namespace

bool readPattern(std::string_view pattern, std::string_view text, PatternValues& values,
                 FunctionRef<bool(const PatternValues&)> accept) {
    values.clear();
    return readFrom(pattern, text, values, accept);
}

} // namespace kestrune
