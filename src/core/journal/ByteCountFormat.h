#pragma once

#include "core/journal/EventWording.h"

#include <cstdint>
#include <string>

// How every size is shown. The rules, decimal units throughout (1 KB = 1,000 bytes):
// - 0 is "Zero KB".
// - Below 1,000 bytes: "1 byte", otherwise "N bytes".
// - Otherwise the largest of KB, MB, GB, TB, PB, EB that keeps the number at 1 or more, with no
//   fraction digits for KB, one for MB and two for GB and above, rounded half away from zero,
//   trailing fraction zeros dropped ("1 MB", "1.5 MB", "1.23 GB", "1.1 GB"). When rounding reaches
//   1,000 the next unit is used instead (999,999 bytes is "1 MB", not "1,000 KB").
// - The number is written by ICU in the locale of Text::locale() (decimal separator, minus sign),
//   followed by one space and the unit. A negative count keeps its magnitude's unit: "-1.5 MB".
// - In the user's language ("Zero KB" and "bytes" translated). In English for a stored text
//   (EventWording::english()), with en_US's numbers whatever the locale, so that what is stored
//   does not change with it.
// Safe to call from any thread.
namespace kestrune {

std::string byteString(std::int64_t bytes, EventWording wording = EventWording::shown());

// A size change with its sign: "+" (also for zero) or "−" (U+2212), immediately followed by
// byteString of the magnitude: "+Zero KB", "−2 KB". The most negative value is formatted from its
// true magnitude 2^63 ("−9.22 EB").
std::string signedBytes(std::int64_t bytes, EventWording wording = EventWording::shown());

} // namespace kestrune
