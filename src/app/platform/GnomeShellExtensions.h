#pragma once

#include "app/platform/ShellCaller.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

#include <QDBusMessage>

namespace kestrune {

// What GNOME Shell says of Kestrune's extension.
struct GnomeShellReading {
    // org.gnome.Shell is on the session bus.
    bool onGnome = false;
    // The shell's major version (ShellVersion "43.9" → 43); absent until read.
    std::optional<int> shellMajor;
    // The extension's info has been read; until then the two below say nothing.
    bool extensionRead = false;
    // The shell's state of the extension (1 enabled, 2 disabled, 3 error, 4 out of date,
    // 6 initialized, 99 uninstalled); absent: the shell does not know the extension.
    std::optional<double> state;
    // The installed extension's own version (its metadata's "version"), when it has one.
    std::optional<int> version;
    // The session runs on Wayland, where the shell cannot be restarted.
    bool waylandSession = false;

    bool operator==(const GnomeShellReading&) const = default;
};

// The UUID of Kestrune's extension for a shell of this major version: GNOME 43 and 44 take the
// older form, 45 and later the ES-module one.
QString kestruneExtensionUuid(int shellMajor);

// The version of the extension Kestrune ships; an installed one below it is out of date.
int shippedExtensionVersion();

// GNOME Shell's extensions as far as Kestrune's own is concerned: the shell's version, the
// extension's state, and turning it on. Follows the shell as it comes, goes and changes the
// extension. Bound to the main thread; never waits for the shell.
class GnomeShellExtensions : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual GnomeShellReading reading() const = 0;
    // Asks the shell to turn on the extension that matches its version; changed() follows what
    // the shell then says. Does nothing until the shell's version is known.
    virtual void enable() = 0;

signals:
    void changed();
};

// The shell on the session bus: ShellVersion, GetExtensionInfo, EnableExtension and
// ExtensionStateChanged, the last accepted only from the connection that owns the shell's name.
// Everything is read again whenever the name changes hands.
class BusGnomeShellExtensions final : public GnomeShellExtensions {
    Q_OBJECT

public:
    static constexpr int timeoutMilliseconds = 10000;

    // `waylandSession`: the session's type, which the shell's bus does not tell.
    BusGnomeShellExtensions(QDBusConnection bus, bool waylandSession, QObject* parent = nullptr);

    GnomeShellReading reading() const override { return reading_; }
    void enable() override;

    // Whether this session is a Wayland one, as the login manager told the session.
    static bool waylandFromEnvironment();

private slots:
    void stateSignal(const QDBusMessage& message);

private:
    void setOwner(const QString& owner);
    void readVersion();
    void readExtension();
    void takeInfo(const QVariantMap& info);
    void setReading(const GnomeShellReading& reading);

    QDBusConnection bus_;
    // Who owns the shell's name now.
    ShellCaller shell_;
    // Raised with each owner, so that an answer of a shell that has gone is dropped.
    int generation_ = 0;
    GnomeShellReading reading_;
};

} // namespace kestrune
