#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

class QDBusContext;

namespace kestrune {

// Who may call the objects that the desktop shell's extension talks to: only the connection that
// owns the shell's well-known name right now. Any program on the session bus can call Kestrune,
// so a call's sender is checked against this, never trusted for what it says it is.
// Bound to the main thread; the owner is learnt without blocking and followed as it changes.
class ShellCaller final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* gnomeShellName = "org.gnome.Shell";

    explicit ShellCaller(QDBusConnection bus, const QString& shellName = gnomeShellName,
                         QObject* parent = nullptr);

    // True when `sender`, a caller's unique name, owns the shell's name now. Nothing is allowed
    // until the owner is known.
    bool allows(const QString& sender) const;
    // The owner's unique name; empty while unknown or when the shell is not on the bus.
    QString owner() const { return owner_; }

    // For an exported object's slot: true when the call being delivered comes from the shell;
    // otherwise sends the caller an AccessDenied error and returns false, and the slot does
    // nothing more.
    bool admits(const QDBusContext& call) const;

signals:
    void ownerChanged(const QString& owner);

private:
    void setOwner(const QString& owner);

    QDBusConnection bus_;
    QString shellName_;
    QDBusServiceWatcher watcher_;
    QString owner_;
    // A change seen on the bus is newer than the answer to the first question.
    bool changeSeen_ = false;
};

} // namespace kestrune
