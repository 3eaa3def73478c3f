#pragma once

#include "app/platform/LocationPermission.h"

namespace kestrune {

// A LocationPermission that plays any status, counting what was asked of it.
class ScriptedLocationPermission final : public LocationPermission {
public:
    int status() const override {
        ++statusReads;
        return currentStatus;
    }
    bool servicesEnabled() const override { return services; }
    void requestWhenInUse() override { ++requests; }
    bool openLocationSettings() override {
        ++locationPanes;
        return paneOpens;
    }
    void openSystemSettings() override { ++systemSettings; }

    // The user answered: the status changes and the callback follows.
    void answer(int status) {
        currentStatus = status;
        emit authorizationChanged();
    }

    int currentStatus = notDetermined;
    bool services = true;
    bool paneOpens = true;
    mutable int statusReads = 0;
    int requests = 0;
    int locationPanes = 0;
    int systemSettings = 0;
};

} // namespace kestrune
