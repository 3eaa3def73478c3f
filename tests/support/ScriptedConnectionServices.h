/*
 * Hands a connection activity monitor one set of scripted services, whose fields a test then
 * changes to play out events and the passing of time.
 */
#pragma once

#include "app/activity/ConnectionActivityMonitor.h"
#include "support/FakeSystemEvents.h"
#include "support/ManualDelays.h"
#include "support/ScriptedBluetooth.h"
#include "support/ScriptedLocationPermission.h"
#include "support/ScriptedNetworkPaths.h"
#include "support/ScriptedWiFiDetails.h"
#include "support/ScriptedWiFiLinks.h"

namespace kestrune {

// Everything a connection monitor reads, scripted; it must outlive the monitor.
struct ScriptedConnectionServices {
    ConnectionActivityMonitor::Services services() {
        return {events, paths, bluetooth, permission, links, details, location, clock, delays};
    }

    ManualClock clock{Date(5000), 100};
    // Holds a reference to the clock above, so it is declared after it. Advance time through this
    // field: moving the clock alone resumes no wait.
    ManualDelays delays{clock};
    FakeSystemEvents events;
    ScriptedNetworkPaths paths;
    ScriptedBluetooth bluetooth;
    ScriptedBluetoothPermission permission;
    ScriptedWiFiLinks links;
    ScriptedWiFiDetails details;
    ScriptedLocationPermission location;
};

} // namespace kestrune
