#pragma once

#include <cstdint>

// What a text made for reading depends on beyond its values, for what keeps such texts or skips
// making them: whether a catalogue may translate it, and the locale its numbers are written in.
namespace kestrune {

// True when the last useCatalogues() found a catalogue for the language it chose, so that texts
// may differ from their English; false without a call. A language changed later without calling
// useCatalogues() again is not seen.
bool cataloguesInUse();

// A count that changes whenever what translate() answers may change: a catalogue folder bound
// (useCatalogues()), a locale set. Changing LANGUAGE alone is not counted.
int catalogueChanges();

namespace Text {

// A count that changes with every setLocale(): what is made for one locale is kept until it does.
std::uint64_t localeChanges();

} // namespace Text

} // namespace kestrune
