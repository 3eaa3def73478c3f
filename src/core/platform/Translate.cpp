#include "core/platform/Translate.h"
#include "core/platform/LanguageState.h"

#include <libintl.h>
#include <unicode/locid.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// GNU gettext's count of the changes to what it translates with: a catalogue folder bound, a
// locale set.
extern "C" int _nl_msg_cat_cntr;

namespace kestrune {

namespace {

// gettext's own separator between a context and its text in a catalogue's key.
constexpr char contextSeparator = '\004';

std::atomic<bool> cataloguesFound{false};

std::string contextKey(const char* context, const char* text) {
    std::string key(context);
    key += contextSeparator;
    key += text;
    return key;
}

} // namespace

void useCatalogues(const std::string& folder) {
    // ICU keeps the default locale it first finds (dates, numbers and the order of names follow
    // it): LC_MESSAGES's, or the environment's while that is "C". Found now, from the environment,
    // before the fallback below could make it C.UTF-8's.
    icu::Locale::getDefault();
    // The language comes from the environment only through the C library's locale.
    if (std::setlocale(LC_MESSAGES, "") == nullptr) {
        // A locale the system has not generated (LANG=de_DE.UTF-8 without de_DE): under "C"
        // gettext ignores LANGUAGE, under C.UTF-8, which every glibc has, it reads it.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    std::setlocale(LC_CTYPE, "");
    bindtextdomain(textDomain, folder.c_str());
    bind_textdomain_codeset(textDomain, "UTF-8");
    // From a catalogue, gettext answers the empty text with the catalogue's header.
    const char* header = "";
    cataloguesFound = dgettext(textDomain, header)[0] != '\0';
}

bool cataloguesInUse() { return cataloguesFound; }

int catalogueChanges() {
    // Written by the C library under its own locks, read here from any thread.
    return std::atomic_ref<int>(_nl_msg_cat_cntr).load(std::memory_order_relaxed);
}

std::string translate(const char* text) {
    // An inspector asks for the same few texts for each of thousands of rows, and gettext looks
    // each up again (the environment, a lock, its search): the answers are kept until the
    // catalogues or the locale change.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    struct Kept {
        int changes = -1;
        std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> texts;
    };
    thread_local Kept kept;
    // Texts are literals, a bounded set; the bound only guards against a caller that is not.
    constexpr std::size_t mostTexts = 4096;
    if (const int changes = catalogueChanges();
        changes != kept.changes || kept.texts.size() >= mostTexts) {
        kept.texts.clear();
        kept.changes = changes;
    }
    if (const auto found = kept.texts.find(std::string_view(text)); found != kept.texts.end()) {
        return found->second;
    }
    return kept.texts.emplace(text, dgettext(textDomain, text)).first->second;
}

std::string translateInContext(const char* context, const char* text) {
    const std::string key = contextKey(context, text);
    const char* found = dgettext(textDomain, key.c_str());
    // gettext hands the key back when the catalogue has no translation.
    return found == key.c_str() || std::strcmp(found, key.c_str()) == 0 ? std::string(text)
                                                                        : std::string(found);
}

std::string translatePlural(const char* singular, const char* plural, unsigned long long count) {
    return dngettext(textDomain, singular, plural, static_cast<unsigned long>(count));
}

std::string translatePluralInContext(const char* context, const char* singular,
                                     const char* plural, unsigned long long count) {
    const std::string key = contextKey(context, singular);
    const char* found =
        dngettext(textDomain, key.c_str(), plural, static_cast<unsigned long>(count));
    if (found == key.c_str() || std::strcmp(found, key.c_str()) == 0) {
        return singular;
    }
    return found;
}

std::string fillIn(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string filled;
    filled.reserve(pattern.size());
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view key = pattern.substr(open + 1, close - open - 1);
        const auto* value = std::find_if(values.begin(), values.end(),
                                         [key](const auto& entry) { return entry.first == key; });
        filled.append(pattern.substr(at, open - at));
        if (value == values.end()) {
            filled.append(pattern.substr(open, close - open + 1));
        } else {
            filled.append(value->second);
        }
        at = close + 1;
    }
    filled.append(pattern.substr(at));
    return filled;
}

bool languageIsRightToLeft() {
    // TRANSLATORS: write "default:RTL" for a language written right to left, and nothing else.
    return translate("default:LTR") == "default:RTL";
}

} // namespace kestrune
