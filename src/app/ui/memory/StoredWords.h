#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// A word a record keeps in English (its activity, "Modified"; its content type, "Image") in the
// reader's language, as the lists show it; the filters mark these words for translation. Looked
// up once per word and thread, since a list shows one on every row.
const std::string& shownWord(std::string_view stored);

} // namespace kestrune
