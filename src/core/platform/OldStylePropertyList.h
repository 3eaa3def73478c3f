#pragma once

#include "core/platform/PropertyList.h"

#include <string_view>

namespace kestrune {

// Reads an old-style (NeXT) text property list from UTF-8 text: dictionaries { k = v; }, arrays
// (a, b), quoted and unquoted texts, hex data <0fbd 7777>, // and /* */ comments. Every scalar is a
// text, as the format has no other. A file that is the body of a dictionary without braces
// (`key = value;` lines, as in strings files) is read as that dictionary. Throws PropertyListError
// naming the line of the first fault.
PlistValue parseOldStylePropertyList(std::string_view text);

} // namespace kestrune
