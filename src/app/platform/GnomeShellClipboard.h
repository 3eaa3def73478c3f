#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace kestrune {

class ShellCaller;
class ShellClipboardReports;

// The object GNOME Shell's extension tells of each new owner of the clipboard, with who had the
// focus: the X11 reader names by it the copies mutter passes on from Wayland applications. Only
// the connection that owns the shell's name may call it; what it says is kept in `reports`.
class GnomeShellClipboard final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrune.Kestrune.GnomeShell.Clipboard")

public:
    static constexpr const char* path = "/org/kestrune/Kestrune/GnomeShell/Clipboard";

    GnomeShellClipboard(const ShellCaller& caller, ShellClipboardReports& reports,
                        QObject* parent = nullptr);

    // Puts the object on `bus`; false when it could not.
    bool publish(QDBusConnection bus);

public slots:
    Q_SCRIPTABLE void ClipboardChanged(const QString& sourceKind, const QString& focusAppId,
                                       const QString& wmClass, const QString& gtkApplicationId,
                                       bool focusIsX11, qlonglong monotonicMicroseconds);

private:
    const ShellCaller& caller_;
    ShellClipboardReports& reports_;
};

} // namespace kestrune
