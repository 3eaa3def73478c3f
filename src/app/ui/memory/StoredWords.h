#pragma once

#include "core/memory/MemoryRecord.h"

#include <string>
#include <string_view>

namespace kestrune {

// A copy's content type kept in English ("Image") in the reader's language, as the lists and the
// inspector show it; a word it does not know is shown as stored, never looked up.
std::string shownWord(std::string_view stored);

// A record's activity ("Modified") in the reader's language; the record keeps it in English.
const std::string& shownActivity(MemoryRecord::Kind kind);

} // namespace kestrune
