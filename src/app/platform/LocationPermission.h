#pragma once

#include <QObject>

namespace kestrune {

// The permission some systems require before they reveal Wi-Fi network names. Bound to the main
// thread.
class LocationPermission : public QObject {
    Q_OBJECT

public:
    // Authorisation status values, as the permission's owner numbers them.
    static constexpr int notDetermined = 0;
    static constexpr int restricted = 1;
    static constexpr int denied = 2;
    static constexpr int authorized = 3;
    static constexpr int authorizedWhenInUse = 4;

    using QObject::QObject;

    virtual int status() const = 0;
    // The system-wide switch for location services.
    virtual bool servicesEnabled() const = 0;
    // Asks the user; the answer arrives later as authorizationChanged.
    virtual void requestWhenInUse() = 0;
    // Opens the location pane of the system settings; false when it could not be opened.
    virtual bool openLocationSettings() = 0;
    // Opens the system settings themselves.
    virtual void openSystemSettings() = 0;

signals:
    void authorizationChanged();
};

// Linux reveals Wi-Fi names without any permission: services are on, the status is authorised,
// and there is nothing to ask or to open.
class UnrestrictedLocation final : public LocationPermission {
    Q_OBJECT

public:
    using LocationPermission::LocationPermission;

    int status() const override { return authorized; }
    bool servicesEnabled() const override { return true; }
    void requestWhenInUse() override {}
    bool openLocationSettings() override { return true; }
    void openSystemSettings() override {}
};

} // namespace kestrune
