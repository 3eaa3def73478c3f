#pragma once

#include "core/activity/WiFiContext.h"
#include "core/platform/Translate.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

class LocationPermission;
class Preferences;
class WiFiDetails;

// The user's switch for Wi-Fi network names, the permission some systems need before they reveal
// them, and the details of a Wi-Fi interface as a WiFiContext. Bound to the main thread. Without
// names everything else still works: contexts carry band, channel, security, signal and rate.
class WiFiDetailsProvider : public QObject {
    Q_OBJECT

public:
    static constexpr const char* namesKey = "wifiNetworkNamesEnabled";
    static constexpr const char* grantedText = translatable("Wi-Fi name access is enabled.");
    // Linux has no location permission, so this is only seen with a fake permission; its pane
    // does not exist here and is not named.
    static constexpr const char* missingText =
        translatable("In system settings, allow Kestrune to see Wi-Fi network names.");

    // Reads the stored switch (a value that is not a Boolean reads as off) and refreshes. Asks
    // for nothing and calls no `changed`. The three services must outlive the provider.
    WiFiDetailsProvider(Preferences& preferences, LocationPermission& location,
                        WiFiDetails& details, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    // Stores the switch and, switching on, asks for the permission where it is missing. Setting
    // the current value does nothing at all.
    void setEnabled(bool enabled);
    // Empty while names are off, else the permission state in words.
    const std::string& status() const { return status_; }
    bool permissionGranted() const { return permissionGranted_; }

    // Called after each change of the switch and of the permission.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // Recomputes permissionGranted and status.
    void refresh();
    // The details of the named Wi-Fi interface, absent when there is none. The name is included
    // only while names are on and the permission status is authorised.
    std::optional<WiFiContext> context(const std::string& interfaceName);
    // Opens the location pane of the system settings, else the system settings.
    void openLocationSettings();

    // Where network changes are announced.
    WiFiDetails& details() const { return details_; }

signals:
    void enabledChanged();
    void statusChanged();
    void permissionGrantedChanged();

private:
    void authorizationChanged();

    Preferences& preferences_;
    LocationPermission& location_;
    WiFiDetails& details_;
    bool enabled_ = false;
    std::string status_;
    bool permissionGranted_ = false;
    std::function<void()> changed_;
};

} // namespace kestrune
