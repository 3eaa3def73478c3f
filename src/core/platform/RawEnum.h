#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace kestrune {

// Enumerations with text raw values declare their table once by specialising RawValues:
//
//     template <> struct RawValues<BackgroundItem::Kind> {
//         static constexpr std::pair<BackgroundItem::Kind, std::string_view> table[] = {
//             {BackgroundItem::Kind::agent, "LaunchAgent"}, {BackgroundItem::Kind::daemon, "LaunchDaemon"}};
//     };
//
// and get toRaw/fromRaw and their JSON form from it.
template <class E> struct RawValues;

template <class E>
concept RawEnum = std::is_enum_v<E> && requires { RawValues<E>::table; };

template <RawEnum E> constexpr std::string_view toRaw(E value) {
    for (const auto& [candidate, raw] : RawValues<E>::table) {
        if (candidate == value) {
            return raw;
        }
    }
    return {};
}

// Exact, case-sensitive match; nothing for any other text.
template <RawEnum E> constexpr std::optional<E> fromRaw(std::string_view raw) {
    for (const auto& [candidate, text] : RawValues<E>::table) {
        if (text == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace kestrune
