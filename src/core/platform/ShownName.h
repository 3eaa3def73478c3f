#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// How a shown text carries the outside names (file, folder, application, device, network names)
// it is made of: as they are, where the text is stored, copied, exported or searched; or isolated,
// where it is drawn.
enum class NameForm { plain, isolated };

// `name` between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE: drawn in the
// direction of its own first letter, it cannot reorder the text around it, neither by its
// right-to-left letters nor by bidirectional controls it holds ("a\u202Eevil.txt").
inline std::string isolated(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 6);
    text += "\u2068";
    text += name;
    text += "\u2069";
    return text;
}

// `name` as `form` asks.
inline std::string shownName(std::string_view name, NameForm form) {
    return form == NameForm::isolated ? isolated(name) : std::string(name);
}

} // namespace kestrune
