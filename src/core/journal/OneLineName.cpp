#include "core/journal/OneLineName.h"

namespace kestrune {

namespace {

// The length of the line break at `i`, 0 when there is none: LF, VT, FF, CR, NEL (U+0085), and
// the line and paragraph separators (U+2028, U+2029).
std::size_t breakAt(std::string_view name, std::size_t i) {
    const char c = name[i];
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        return 1;
    }
    if (name.substr(i, 2) == "\xC2\x85") {
        return 2;
    }
    if (name.substr(i, 3) == "\xE2\x80\xA8" || name.substr(i, 3) == "\xE2\x80\xA9") {
        return 3;
    }
    return 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string oneLineName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    bool inBreak = false;
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t length = breakAt(name, i)) {
            // Blanks before the break go with it.
            while (!shown.empty() && isBlank(shown.back())) {
                shown.pop_back();
            }
            inBreak = true;
            i += length;
            continue;
        }
        if (inBreak && isBlank(name[i])) {
            ++i;
            continue;
        }
        if (inBreak && !shown.empty()) {
            shown += ' ';
        }
        inBreak = false;
        shown += name[i++];
    }
    return shown;
}

} // namespace kestrune
