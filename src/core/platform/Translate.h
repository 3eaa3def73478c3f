#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Texts a person reads, in their language, from the program's gettext catalogues (po/). Only
// texts made for reading go through here: what is stored or exported keeps its own words.
//
// Marking: the English text is the message id and must be a literal, so that xgettext finds it.
// A text with values names them in braces ("{name} Installed") and gets a comment beginning
// "TRANSLATORS:" on the line before, saying what each value is; fillIn() puts them in. A text
// with a count goes through translatePlural(), which picks the language's own plural form. Where
// one English word means two things, translateInContext() tells them apart.
//
// Safe from any thread once useCatalogues() has run. translate() keeps its answers until the
// catalogues or the locale change (catalogueChanges()): a language changed only through LANGUAGE
// is seen after the next useCatalogues().
namespace kestrune {

inline constexpr const char* textDomain = "kestrune";

// Reads the catalogues from `folder` (laid out as share/locale: <language>/LC_MESSAGES/kestrune.mo)
// in the language the environment chooses (LANGUAGE, LC_ALL, LC_MESSAGES, LANG; LANGUAGE also
// where the locale the others name is not generated, but not under LANG=C). Call once at start,
// before any thread translates or formats with ICU's default locale. Without a call, or without a catalogue for the language,
// every text stays English.
void useCatalogues(const std::string& folder);

std::string translate(const char* text);
std::string translateInContext(const char* context, const char* text);
// `singular` and `plural` are English; the language picks among its own forms by `count`.
std::string translatePlural(const char* singular, const char* plural, unsigned long long count);
std::string translatePluralInContext(const char* context, const char* singular,
                                     const char* plural, unsigned long long count);

// Marks a text for the catalogue where it is defined, for translate() to look up where it is
// shown (a table of labels, a constant): returns it unchanged.
constexpr const char* translatable(const char* text) { return text; }

// `pattern` with each "{key}" replaced by its value. A value is put in as it is, never read as
// a pattern; an unknown key stays as written, so a translation's mistake shows rather than
// vanishes.
std::string fillIn(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// True when the language in use is written right to left: its catalogue translates the
// convention's "default:LTR" as "default:RTL".
bool languageIsRightToLeft();

} // namespace kestrune
