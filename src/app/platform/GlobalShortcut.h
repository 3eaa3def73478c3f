#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace kestrune {

// The system-wide key Ctrl+Shift+Space, however the desktop offers one. Bound to the main thread.
class GlobalShortcut : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~GlobalShortcut() override = default;

    // Asks for the key. Whether that worked shows in available(), now or later.
    virtual void start() = 0;
    // Gives the key back; nothing comes after.
    virtual void stop() = 0;
    virtual bool available() const = 0;

signals:
    // The key was pressed (auto-repeat is not a press).
    void activated();
    void availableChanged();
};

// The desktop's facility, chosen at run time: KDE's KGlobalAccel where its service is on the
// session bus, else a key grab in an X11 session, else the desktop portal's global shortcuts where
// it has them, else none (the bus's ShowSearch method stands in then). KGlobalAccel or the portal
// appearing later is tried then.
std::unique_ptr<GlobalShortcut>
desktopGlobalShortcut(QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace kestrune
