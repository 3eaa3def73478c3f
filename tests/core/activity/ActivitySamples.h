#pragma once

#include "core/activity/BatteryActivity.h"
#include "core/activity/WiFiContext.h"

#include <string>

// Small builders for the records the tests use most, so that each case names only what matters.
namespace kestrune::testing {

inline WiFiContext wifiNamed(std::string name) {
    WiFiContext context;
    context.networkName = std::move(name);
    return context;
}

inline WiFiContext wifiOnBand(std::string band) {
    WiFiContext context;
    context.band = std::move(band);
    return context;
}

inline BatteryActivity batteryActivity(BatteryActivity::Kind kind,
                                       BatteryObservation observation = {}) {
    BatteryActivity activity;
    activity.kind = kind;
    activity.observation = observation;
    return activity;
}

} // namespace kestrune::testing
