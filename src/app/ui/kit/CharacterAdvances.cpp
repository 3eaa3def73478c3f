#include "app/ui/kit/CharacterAdvances.h"

namespace kestrune {

namespace {

constexpr qreal unknown = -1;

// Whether the bytes at `at` are U+2068 or U+2069, the marks that isolate a name: they draw
// nothing.
bool isolateMarkAt(std::string_view text, std::size_t at) {
    return text.size() - at >= 3 && text[at] == '\xE2' && text[at + 1] == '\x81' &&
           (text[at + 2] == '\xA8' || text[at + 2] == '\xA9');
}

// Characters whose advance alone says how wide they draw: printable, not soft hyphens.
bool estimable(char32_t code) {
    return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0) && code != 0xAD;
}

} // namespace

CharacterAdvances::CharacterAdvances(const QFont& font) : metrics_(font) {
    table_.fill(unknown);
}

std::optional<EstimatedAdvance> CharacterAdvances::estimate(std::string_view text) const {
    qreal sum = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        char32_t code;
        if (lead < 0x80) {
            code = lead;
            at += 1;
        } else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && at + 1 < text.size() &&
                   (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
            code = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3F);
            at += 2;
        } else if (isolateMarkAt(text, at)) {
            at += 3;
            continue;
        } else {
            return std::nullopt;
        }
        if (code >= tableEnd || !estimable(code)) {
            return std::nullopt;
        }
        qreal& advance = table_[code];
        if (advance == unknown) {
            advance = metrics_.horizontalAdvance(QChar(static_cast<char16_t>(code)));
        }
        sum += advance;
    }
    return EstimatedAdvance{sum, slackFor(sum)};
}

} // namespace kestrune
