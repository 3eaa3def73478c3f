#include "app/activity/WiFiDetailsProvider.h"

#include "app/platform/LocationPermission.h"
#include "app/platform/Preferences.h"
#include "app/platform/WiFiDetails.h"
#include "core/activity/WiFiReading.h"
#include "core/platform/Translate.h"

#include <QTimer>

namespace kestrune {

WiFiDetailsProvider::WiFiDetailsProvider(Preferences& preferences, LocationPermission& location,
                                         WiFiDetails& details, QObject* parent)
    : QObject(parent), preferences_(preferences), location_(location), details_(details),
      enabled_(preferences.boolValue(namesKey).value_or(false)) {
    connect(&location_, &LocationPermission::authorizationChanged, this,
            &WiFiDetailsProvider::authorizationChanged);
    refresh();
}

void WiFiDetailsProvider::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    emit enabledChanged();
    preferences_.setBool(namesKey, enabled);
    if (enabled) {
        const bool servicesOn = location_.servicesEnabled();
        refresh();
        const int status = location_.status();
        if (!servicesOn) {
            openLocationSettings();
        } else if (status == LocationPermission::authorized) {
            // Nothing to ask.
        } else if (status == LocationPermission::notDetermined) {
            location_.requestWhenInUse();
        } else {
            openLocationSettings();
        }
    }
    if (changed_) {
        changed_();
    }
}

void WiFiDetailsProvider::refresh() {
    // The switch is read only when the status would grant.
    const bool granted =
        location_.status() == LocationPermission::authorized && location_.servicesEnabled();
    std::string status = !enabled_ ? std::string() : translate(granted ? grantedText : missingText);
    if (granted != permissionGranted_) {
        permissionGranted_ = granted;
        emit permissionGrantedChanged();
    }
    if (status != status_) {
        status_ = std::move(status);
        emit statusChanged();
    }
}

std::optional<WiFiContext> WiFiDetailsProvider::context(const std::string& interfaceName) {
    const std::optional<WiFiReading> reading = details_.reading(interfaceName);
    if (!reading) {
        return std::nullopt;
    }
    // The system-wide location switch is not consulted here.
    const bool withName = enabled_ && location_.status() == LocationPermission::authorized;
    return wifiContext(*reading, withName);
}

void WiFiDetailsProvider::openLocationSettings() {
    if (!location_.openLocationSettings()) {
        location_.openSystemSettings();
    }
}

void WiFiDetailsProvider::authorizationChanged() {
    // The answer may come from inside a call of the permission's owner: act on it afterwards.
    QTimer::singleShot(0, this, [this] {
        refresh();
        if (changed_) {
            changed_();
        }
    });
}

} // namespace kestrune
