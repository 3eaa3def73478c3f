#pragma once

#include <QFontMetricsF>

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// A one-line advance with how far the shaped text can lie from it either way.
struct EstimatedAdvance {
    qreal advance = 0;
    qreal slack = 0;
};

// Estimates the one-line advance of a text by summing the advances of its characters, kept per
// character, without shaping it. Only Latin texts are estimated, where shaping changes a line's
// advance by little (kerning), with the isolating marks around names; any other character leaves
// the text to be shaped.
class CharacterAdvances {
public:
    explicit CharacterAdvances(const QFont& font);

    // The estimate for UTF-8 `text`, or none when the text needs shaping.
    std::optional<EstimatedAdvance> estimate(std::string_view text) const;

    // How far shaping may move a line of `advance` from the sum of its characters: kerning
    // pairs take off a few percent at most; this leaves room for texts made of them.
    static qreal slackFor(qreal advance) { return 0.2 * advance + 2; }

private:
    static constexpr char32_t tableEnd = 0x250; // Basic Latin to Latin Extended-B
    QFontMetricsF metrics_;
    mutable std::array<qreal, tableEnd> table_;
};

} // namespace kestrune
