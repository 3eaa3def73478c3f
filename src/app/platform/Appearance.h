#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>

namespace kestrune {

enum class ColorScheme { light, dark };

// What the desktop says about how windows should look: its light or dark preference and whether
// the person asked for less motion. Bound to the main thread; each signal is emitted only when its
// reading really changes.
class Appearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~Appearance() override = default;

    virtual ColorScheme systemScheme() const = 0;
    // True when the desktop has animations switched off.
    virtual bool reduceMotion() const = 0;

signals:
    void systemSchemeChanged();
    void reduceMotionChanged();
};

// Reads the desktop portal's settings (org.freedesktop.portal.Settings): "color-scheme" of
// "org.freedesktop.appearance" (1 means dark) and "enable-animations" of
// "org.gnome.desktop.interface" (false means reduce motion), then follows SettingChanged.
// The reads are asynchronous; until they answer, or when no portal runs, the readings are light
// and full motion.
class PortalAppearance final : public Appearance {
    Q_OBJECT

public:
    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);

    ColorScheme systemScheme() const override { return scheme_; }
    bool reduceMotion() const override { return reduceMotion_; }

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void read(const QString& group, const QString& key);
    void take(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    QSet<QString> announced_; // keys SettingChanged has reported
    ColorScheme scheme_ = ColorScheme::light;
    bool reduceMotion_ = false;
};

} // namespace kestrune
