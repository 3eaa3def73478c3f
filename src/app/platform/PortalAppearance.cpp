/*
 * Follows the desktop's color scheme and its animation setting through the settings portal.
 * Construction subscribes to changes and then asks for both current values. Answers and
 * announcements end in the same step, which updates the state and emits a signal only when a value
 * really differs.
 */
#include "app/platform/Appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace kestrune {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Older portals wrap Read's answer in a second variant.
QVariant unwrapped(QVariant value) {
    // Loops until a plain value is left, so any depth of wrapping is handled, including none.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus, QObject* parent)
    : Appearance(parent), bus_(std::move(bus)) {
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                 this, SLOT(settingChanged(QDBusMessage)));
    // Read only after subscribing: a change made between the two steps is then still announced.
    read(appearanceGroup, schemeKey);
    read(interfaceGroup, animationsKey);
}

// Asks without blocking. A failed answer is dropped, so the current value stays in force.
void PortalAppearance::read(const QString& group, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // A change announced meanwhile is newer than this answer.
                if (!reply.isError() && !announced_.contains(key)) {
                    take(group, key, reply.value().variant());
                }
            });
}

void PortalAppearance::settingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3) {
        // Recorded so that an answer to read() still on its way cannot overwrite this newer value.
        announced_.insert(arguments[1].toString());
        take(arguments[0].toString(), arguments[1].toString(), arguments[2]);
    }
}

void PortalAppearance::take(const QString& group, const QString& key, const QVariant& value) {
    const QVariant reading = unwrapped(value);
    if (group == appearanceGroup && key == schemeKey) {
        // Only 1 means dark. Any other number, and a value that is no number (read as 0), gives
        // light.
        const ColorScheme scheme = reading.toUInt() == 1 ? ColorScheme::dark : ColorScheme::light;
        if (scheme != scheme_) {
            scheme_ = scheme;
            emit systemSchemeChanged();
        }
    } else if (group == interfaceGroup && key == animationsKey &&
               reading.metaType() == QMetaType::fromType<bool>()) {
        // The setting says whether animations are enabled, so its sense is turned round: false
        // means reduced motion. A value that is not a bool never gets here and changes nothing.
        const bool reduce = !reading.toBool();
        if (reduce != reduceMotion_) {
            reduceMotion_ = reduce;
            emit reduceMotionChanged();
        }
    }
}

} // namespace kestrune
