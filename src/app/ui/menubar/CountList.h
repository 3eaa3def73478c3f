#pragma once

#include <QString>

#include <initializer_list>
#include <string>

namespace kestrune {

// Counts shown on one line, as "3 apps · 2 background items": each phrase already in the reader's
// language with its own plural form.
QString countList(std::initializer_list<std::string> phrases);

} // namespace kestrune
