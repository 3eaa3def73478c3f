#pragma once

#include "app/platform/Notifications.h"

#include <vector>

namespace kestrune {

// Notifications that keep what they were asked to show; a test plays the person's answer.
class ScriptedNotifications final : public Notifications {
public:
    void notify(const DesktopNotification& notification) override { sent.push_back(notification); }

    // The person chose `key` on the last notification.
    void choose(const QString& key) { emit actionInvoked(key); }

    std::vector<DesktopNotification> sent;
};

} // namespace kestrune
