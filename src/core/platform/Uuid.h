#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A 16-byte identifier; text form is upper-case 8-4-4-4-12.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A random version 4 identifier from the system's cryptographic random source.
    static Uuid random();
    // Accepts either case; anything but the canonical 36-character layout gives nothing.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

} // namespace kestrune

template <> struct std::hash<kestrune::Uuid> {
    std::size_t operator()(const kestrune::Uuid& uuid) const noexcept;
};
