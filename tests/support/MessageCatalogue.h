#pragma once

#include "core/platform/Bytes.h"
#include "core/platform/Translate.h"

#include "support/EnvironmentGuard.h"
#include "support/FixtureTree.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// A catalogue in gettext's binary form: each English key (a plural's two forms joined by a NUL)
// with its translation, plus the header that names the plural rule.
inline Bytes messageCatalogue(std::vector<std::pair<std::string, std::string>> entries) {
    entries.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n"
                             "Plural-Forms: nplurals=2; plural=(n != 1);\n");
    std::ranges::sort(entries);
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::vector<std::uint32_t> words = {0x950412de, 0, count, 28, 28 + 8 * count, 0, 0};
    std::string strings;
    const std::uint32_t stringsAt = 28 + 16 * count;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> values;
    for (const auto& [key, value] : entries) {
        keys.insert(keys.end(), {static_cast<std::uint32_t>(key.size()),
                                 stringsAt + static_cast<std::uint32_t>(strings.size())});
        strings += key + '\0';
    }
    for (const auto& [key, value] : entries) {
        values.insert(values.end(), {static_cast<std::uint32_t>(value.size()),
                                     stringsAt + static_cast<std::uint32_t>(strings.size())});
        strings += value + '\0';
    }
    words.insert(words.end(), keys.begin(), keys.end());
    words.insert(words.end(), values.begin(), values.end());
    Bytes bytes;
    for (const std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

// The process reads a catalogue of its own in one language while it lives.
class InALanguage {
public:
    explicit InALanguage(const Bytes& mo) : language_("LANGUAGE", "xx") {
        tree_.file("xx/LC_MESSAGES/kestrune.mo", mo);
        useCatalogues(tree_.root());
        // The C locale never translates: C.UTF-8 lets LANGUAGE choose.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    ~InALanguage() {
        bindtextdomain(textDomain, "/nonexistent");
        std::setlocale(LC_MESSAGES, "C");
    }
    InALanguage(const InALanguage&) = delete;
    InALanguage& operator=(const InALanguage&) = delete;

private:
    FixtureTree tree_;
    EnvironmentGuard language_;
};

} // namespace kestrune
