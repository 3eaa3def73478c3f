#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/RawEnum.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrune {

// The network path as the path monitor reports it.
struct NetworkConnectionState {
    enum class Availability { available, unavailable, connectionRequired };
    // Declaration order is the order in which label() names them.
    enum class Interface { wifi, ethernet, cellular, other };
    static constexpr std::array<Interface, 4> allInterfaces = {
        Interface::wifi, Interface::ethernet, Interface::cellular, Interface::other};

    Availability availability = Availability::unavailable;
    std::optional<bool> expensive;
    std::optional<bool> constrained;
    // A set: equal whatever order a file lists them in. make() leaves it empty unless available;
    // a decoded state keeps what was stored.
    std::set<Interface> interfaces;

    // Discards the interfaces unless the path is available.
    static NetworkConnectionState make(Availability availability, std::set<Interface> interfaces,
                                       std::optional<bool> expensive = std::nullopt,
                                       std::optional<bool> constrained = std::nullopt);

    // "Unavailable", "Available", or the interfaces in their fixed order: "Wi-Fi + Ethernet".
    std::string label(EventWording wording = EventWording::shown()) const;

    static NetworkConnectionState decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const NetworkConnectionState&, const NetworkConnectionState&) = default;
};

template <> struct RawValues<NetworkConnectionState::Availability> {
    static constexpr std::pair<NetworkConnectionState::Availability, std::string_view> table[] = {
        {NetworkConnectionState::Availability::available, "Available"},
        {NetworkConnectionState::Availability::unavailable, "Unavailable"},
        {NetworkConnectionState::Availability::connectionRequired, "Connection required"},
    };
};

template <> struct RawValues<NetworkConnectionState::Interface> {
    static constexpr std::pair<NetworkConnectionState::Interface, std::string_view> table[] = {
        {NetworkConnectionState::Interface::wifi, "Wi-Fi"},
        {NetworkConnectionState::Interface::ethernet, "Ethernet"},
        {NetworkConnectionState::Interface::cellular, "Cellular"},
        {NetworkConnectionState::Interface::other, "Other network"},
    };
};

// One settled change of the network path.
struct NetworkConnectionChange {
    NetworkConnectionState before;
    NetworkConnectionState after;

    // From the two availabilities only: "Network Connection Unavailable", "Network Connection
    // Available" or "Network Connection Changed".
    std::string title(EventWording wording = EventWording::shown()) const;

    static NetworkConnectionChange decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const NetworkConnectionChange&,
                           const NetworkConnectionChange&) = default;
};

} // namespace kestrune
