/*
 * Lays out compact JSON in one pass without parsing it: strings are copied whole, so punctuation
 * inside them never affects the layout, and brackets alone move the nesting level.
 */
#include "core/platform/JsonPretty.h"

#include <algorithm>

namespace kestrune {

namespace {

// The level must not be negative, since the cast would turn it into a huge count.
void newLine(std::string& out, int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

} // namespace

void appendPrettyJson(std::string& out, std::string_view compact, int level) {
    out.reserve(out.size() + compact.size() + compact.size() / 2);
    std::size_t i = 0;
    while (i < compact.size()) {
        const char c = compact[i];
        switch (c) {
        case '"': {
            // Copy the whole string; only an escaped quote does not end it.
            std::size_t end = i + 1;
            while (end < compact.size() && compact[end] != '"') {
                // A backslash takes the next character with it, which may step past the end of
                // unclosed text; the min below brings it back.
                end += compact[end] == '\\' ? 2 : 1;
            }
            end = std::min(end + 1, compact.size());
            out.append(compact.substr(i, end - i));
            i = end;
            continue;
        }
        case '{':
        case '[':
            out += c;
            if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
                out += compact[i + 1];
                i += 2;
                continue;
            }
            newLine(out, ++level);
            break;
        case '}':
        case ']':
            // Lowering the level first puts the bracket one step left of its contents: [1] at
            // level 0 indents 1 by two spaces and "]" by none.
            newLine(out, --level);
            out += c;
            break;
        case ',':
            out += ',';
            newLine(out, level);
            break;
        case ':':
            out += " : ";
            break;
        default:
            out += c;
        }
        ++i;
    }
}

} // namespace kestrune
