#pragma once

#include <string_view>

namespace kestrune {

// libplist's XML reader is lenient where a damaged file must not pass as healthy: it reads
// <integer>abc</integer> as 0, a date it cannot parse as 1970, broken Base64 as no data, drops a
// key without a value and ignores a second root element. This check runs first and throws
// PropertyListError for any of those, for elements that are not property-list elements, for text
// between elements, and for nesting deeper than maxPropertyListDepth. It accepts what Apple's own
// writer produces: integers in decimal or 0x hexadecimal within 64 bits, reals including nan and
// infinities, dates as YYYY-MM-DDTHH:MM:SSZ, Base64 data with white space.
void checkXmlPropertyList(std::string_view xml);

} // namespace kestrune
