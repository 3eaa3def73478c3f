#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Appends compact JSON (as JsonWriter writes it: no white space outside strings) laid out for
// people: one member or element per line, indented by two spaces per level, "name" : value.
// `level` is the nesting level of the value itself: its inner lines are indented one level
// deeper and its closing bracket at `level`; the caller writes the indentation of its first line.
// Empty objects and arrays stay "{}" and "[]".
void appendPrettyJson(std::string& out, std::string_view compact, int level = 0);

} // namespace kestrune
