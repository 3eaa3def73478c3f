#pragma once

#include "core/platform/Date.h"

#include <string>

#include <unicode/timezone.h>

namespace kestrune {

// Hours and minutes, no date, as the user's locale (Text::locale()) writes them: "9:05 AM". The
// one short time of the program, for the texts the core writes and for the windows alike. Any
// thread may call it.
std::string shortTimeText(Date date, const icu::TimeZone& zone);
// In the process's time zone.
std::string shortTimeText(Date date);

} // namespace kestrune
