#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// A word a record keeps in English (its activity, "Modified"; its content type, "Image") in the
// reader's language, as the lists and the inspector show it; a word it does not know is shown as
// stored, never looked up.
std::string shownWord(std::string_view stored);

} // namespace kestrune
