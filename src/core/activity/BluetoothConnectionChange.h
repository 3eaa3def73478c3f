#pragma once

#include "core/activity/ObservedSession.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>

namespace kestrune {

// A paired Bluetooth device that connected or disconnected and stayed so.
struct BluetoothConnectionChange {
    std::optional<std::string> deviceClass;
    // For a disconnection whose connection was seen to begin: that connection, without readings.
    std::optional<ObservedSession> session;
    std::string deviceName;
    bool connected = false;

    static BluetoothConnectionChange make(std::string deviceName, bool connected,
                                          std::optional<std::string> deviceClass = std::nullopt,
                                          std::optional<ObservedSession> session = std::nullopt);

    static BluetoothConnectionChange decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const BluetoothConnectionChange&,
                           const BluetoothConnectionChange&) = default;
};

} // namespace kestrune
