#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kestrune {

// The mark each bidirectional control shows as in a name: U+202A–U+202E, then U+2066–U+2069.
inline constexpr std::array<std::string_view, 5> embeddingControlMarks = {
    "\u27E8LRE\u27E9", "\u27E8RLE\u27E9", "\u27E8PDF\u27E9", "\u27E8LRO\u27E9", "\u27E8RLO\u27E9"};
inline constexpr std::array<std::string_view, 4> isolateControlMarks = {
    "\u27E8LRI\u27E9", "\u27E8RLI\u27E9", "\u27E8FSI\u27E9", "\u27E8PDI\u27E9"};

// `name` with each bidirectional control it holds (U+202A–U+202E, U+2066–U+2069) written as a
// visible mark ("⟨RLO⟩"): drawn, a control would reorder the name so that it reads as another
// ("a\u202Eevil.txt.desktop" as "apotksed.txt.live").
inline std::string withVisibleControls(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    for (std::size_t at = 0; at < name.size(); ++at) {
        // Every control is E2 80 AA–AE or E2 81 A6–A9 in UTF-8.
        if (name[at] == '\xE2' && at + 2 < name.size()) {
            const auto second = static_cast<unsigned char>(name[at + 1]);
            const auto third = static_cast<unsigned char>(name[at + 2]);
            if (second == 0x80 && third >= 0xAA && third <= 0xAE) {
                text += embeddingControlMarks[third - 0xAA];
                at += 2;
                continue;
            }
            if (second == 0x81 && third >= 0xA6 && third <= 0xA9) {
                text += isolateControlMarks[third - 0xA6];
                at += 2;
                continue;
            }
        }
        text += name[at];
    }
    return text;
}

// How a shown text carries the outside names (file, folder, application, device, network names)
// it is made of: as they are, where the text is stored, copied, exported or searched; or isolated,
// where it is drawn.
enum class NameForm { plain, isolated };

// `name` between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, with its
// bidirectional controls as visible marks: drawn in the direction of its own first letter, it
// cannot reorder the text around it by its right-to-left letters, nor itself by controls.
inline std::string isolated(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 6);
    text += "\u2068";
    text += withVisibleControls(name);
    text += "\u2069";
    return text;
}

// `name` as `form` asks.
inline std::string shownName(std::string_view name, NameForm form) {
    return form == NameForm::isolated ? isolated(name) : std::string(name);
}

} // namespace kestrune
