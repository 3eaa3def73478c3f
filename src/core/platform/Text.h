#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unicode operations on UTF-8 text.
//
// Every function accepts any bytes and never fails or throws on bad input: text that is not valid
// UTF-8 is read as if repaired by repairedUtf8() (each invalid sequence one U+FFFD). All functions
// are safe to call from any thread at the same time.
//
// Equality of texts in this system is by bytes; nothing here changes that. These functions order,
// search, measure and reshape texts.
namespace kestrune::Text {

// --- UTF-8 validity ------------------------------------------------------------------------------

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates (U+D800–U+DFFF),
// nothing above U+10FFFF, no truncated or stray bytes. Cheap on ASCII.
bool isValidUtf8(std::string_view bytes);

// The bytes with each invalid sequence replaced by U+FFFD, one U+FFFD per maximal subpart (the
// Unicode and WHATWG practice). Valid input comes back unchanged.
std::string repairedUtf8(std::string_view bytes);

// --- normalisation and plain order ---------------------------------------------------------------

// Canonical composition (NFC).
std::string nfc(std::string_view text);
// The same as a view: `text` itself when it is NFC already (always when it is ASCII), otherwise
// `storage`, which then holds the composed text.
std::string_view nfcOf(std::string_view text, std::string& storage);

// "Ascending text order": code point by code point after NFC of both sides. Locale-free and
// case-sensitive, so "B" comes before "a". Canonically equivalent texts compare equal.
// Returns < 0, 0 or > 0.
int codePointCompare(std::string_view a, std::string_view b);
bool codePointLess(std::string_view a, std::string_view b);

// --- localized standard order --------------------------------------------------------------------

// The ICU locale used by the localized order, as in "en_US" or "de_DE". An empty id selects ICU's
// default locale, which comes from the environment. The setting is process-wide; the default is
// the empty id. An unknown id falls back the way ICU does (to a parent locale or the root).
void setLocale(const std::string& icuLocaleId);
std::string locale();

// The order a file browser uses for names, in the current locale: case, width and similar
// differences are ignored at first, runs of digits compare by numeric value ("file2" before
// "file10"), then case and width decide, then code-point order (as codePointCompare), then bytes.
// The order is therefore total: only identical byte strings compare equal.
int localizedStandardCompare(std::string_view a, std::string_view b);
bool localizedStandardLess(std::string_view a, std::string_view b);

// --- search --------------------------------------------------------------------------------------

// True when `needle` occurs in `haystack` ignoring case (Unicode full case folding, so "Straße"
// contains "STRASSE"). Diacritics count: "cafe" is not found in "café", in either normalisation
// form. An empty needle is always found.
bool containsCaseInsensitive(std::string_view haystack, std::string_view needle);

// The form in which containsCaseInsensitive compares a text; fold once, search many times.
std::string caseless(std::string_view text);
// containsCaseInsensitive for texts already in their caseless() forms.
bool containsCaseless(std::string_view foldedHaystack, std::string_view foldedNeedle);

// --- characters ----------------------------------------------------------------------------------

// The number of user-perceived characters (extended grapheme clusters): an emoji joined with
// ZWJ or a letter with combining marks counts once.
std::size_t graphemeCount(std::string_view text);

// The first `count` user-perceived characters; the whole text when it has fewer.
std::string graphemePrefix(std::string_view text, std::size_t count);

// The text without Unicode white space (which includes line breaks, U+0085, U+00A0, U+2028,
// U+2029, U+3000) at both ends.
std::string trimmed(std::string_view text);

// --- case mapping (root locale, so results do not depend on the user's language) -----------------

std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// The first letter of each word in title case and the rest of the word in lower case:
// "hello WORLD" → "Hello World".
std::string capitalized(std::string_view text);

} // namespace kestrune::Text
