#pragma once

#include "core/activity/BatteryActivity.h"
#include "core/activity/BatteryObservation.h"
#include "core/activity/BluetoothConnectionChange.h"
#include "core/activity/EnvironmentActivity.h"
#include "core/activity/NetworkConnection.h"
#include "core/activity/ObservedSession.h"
#include "core/activity/WiFiContext.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/RawEnum.h"
#include "core/platform/Uuid.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

struct Event;

// One live-activity record: a single settled change of the Mac's state. The same JSON form is
// stored in the activity file and inside journal events. Producers create it with make() and then
// fill the payload fields their kind carries; readers never rely on that pairing and fall back to
// fixed texts when a field is absent.
struct SystemActivity {
    enum class Kind {
        sleepRequested,
        woke,
        // Produced by no recorder any more; stored files may still hold it.
        powerOffRequested,
        volumeChanged,
        displayChanged,
        thermalChanged,
        networkChanged,
        bluetoothChanged,
        wifiChanged,
        bluetoothPowerChanged,
        batteryChanged,
        lowPowerModeChanged,
    };
    static constexpr std::array<Kind, 12> allKinds = {
        Kind::sleepRequested,    Kind::woke,
        Kind::powerOffRequested, Kind::volumeChanged,
        Kind::displayChanged,    Kind::thermalChanged,
        Kind::networkChanged,    Kind::bluetoothChanged,
        Kind::wifiChanged,       Kind::bluetoothPowerChanged,
        Kind::batteryChanged,    Kind::lowPowerModeChanged};

    Uuid id;
    Date timestamp;
    Kind kind = Kind::sleepRequested;
    std::optional<BatteryObservation> powerObservation;
    // The observed sleep interval of a wake record.
    std::optional<ObservedSession> observedSession;
    // The Wi-Fi network after and before the change.
    std::optional<WiFiContext> wifiContext;
    std::optional<WiFiContext> previousWiFi;
    std::optional<EnvironmentActivity> environmentActivity;
    std::optional<bool> lowPowerModeEnabled;
    std::optional<BatteryActivity> batteryActivity;
    std::optional<bool> bluetoothPoweredOn;
    std::optional<bool> wifiConnected;
    std::optional<NetworkConnectionChange> networkChange;
    std::optional<BluetoothConnectionChange> bluetoothChange;

    // The record with every payload absent.
    static SystemActivity make(Uuid id, Date timestamp, Kind kind) {
        SystemActivity record;
        record.id = id;
        record.timestamp = timestamp;
        record.kind = kind;
        return record;
    }

    // Every kind but the legacy power-off record may reach the timeline.
    bool isTimelineEligible() const { return kind != Kind::powerOffRequested; }

    // The title and subtitle of the record's event, in English as the event carries them (the
    // shown ones: activityTitle, activitySubtitle). Pure functions of the record, each with a
    // fixed fallback for absent payloads.
    std::string title() const;
    std::string detailSubtitle() const;
    // In the user's language: which system notification the record comes from.
    std::string source() const;
    // What that notification does and does not establish.
    std::string explanation() const;
    // When such records are made at all.
    std::string coverageExplanation() const;

    // The timeline event that shows this record, with no filtering. Defined with the event
    // conversion; include "core/activity/ActivityEventBuilder.h" to call it.
    Event event() const;

    static SystemActivity decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const SystemActivity&, const SystemActivity&) = default;
};

template <> struct RawValues<SystemActivity::Kind> {
    static constexpr std::pair<SystemActivity::Kind, std::string_view> table[] = {
        {SystemActivity::Kind::sleepRequested, "sleepRequested"},
        {SystemActivity::Kind::woke, "woke"},
        {SystemActivity::Kind::powerOffRequested, "powerOffRequested"},
        {SystemActivity::Kind::volumeChanged, "volumeChanged"},
        {SystemActivity::Kind::displayChanged, "displayChanged"},
        {SystemActivity::Kind::thermalChanged, "thermalChanged"},
        {SystemActivity::Kind::networkChanged, "networkChanged"},
        {SystemActivity::Kind::bluetoothChanged, "bluetoothChanged"},
        {SystemActivity::Kind::wifiChanged, "wifiChanged"},
        {SystemActivity::Kind::bluetoothPowerChanged, "bluetoothPowerChanged"},
        {SystemActivity::Kind::batteryChanged, "batteryChanged"},
        {SystemActivity::Kind::lowPowerModeChanged, "lowPowerModeChanged"},
    };
};

} // namespace kestrune
