#pragma once

#include "core/activity/BatteryObservation.h"
#include "core/activity/ObservedSession.h"
#include "core/journal/EventWording.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/RawEnum.h"

#include <optional>
#include <string_view>

namespace kestrune {

// One settled battery event: what happened, the settled readings on either side, and the charging
// interval the event closes, if any.
struct BatteryActivity {
    enum class Kind { powerConnected, switchedToBattery, fullyCharged, low };

    Kind kind = Kind::powerConnected;
    std::optional<BatteryObservation> before;
    std::optional<ObservedSession> session;
    BatteryObservation observation;

    // "Power Connected", "Switched to Battery", "Battery Fully Charged" or "Battery Low".
    static std::string title(Kind kind, EventWording wording = EventWording::shown());
    std::string title(EventWording wording = EventWording::shown()) const {
        return title(kind, wording);
    }

    static BatteryActivity decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const BatteryActivity&, const BatteryActivity&) = default;
};

template <> struct RawValues<BatteryActivity::Kind> {
    static constexpr std::pair<BatteryActivity::Kind, std::string_view> table[] = {
        {BatteryActivity::Kind::powerConnected, "powerConnected"},
        {BatteryActivity::Kind::switchedToBattery, "switchedToBattery"},
        {BatteryActivity::Kind::fullyCharged, "fullyCharged"},
        {BatteryActivity::Kind::low, "low"},
    };
};

} // namespace kestrune
