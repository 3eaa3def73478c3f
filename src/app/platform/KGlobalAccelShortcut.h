#pragma once

#include "app/platform/GlobalShortcut.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QStringList>

#include <cstdint>

namespace kestrune {

// Ctrl+Shift+Space through KDE's global-shortcut service over plain D-Bus: the action is
// registered under this program's component, the key asked for, and the component's press
// signal followed. The key is unavailable when the service gives it to another action.
class KGlobalAccelShortcut final : public GlobalShortcut {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.kde.kglobalaccel";

    explicit KGlobalAccelShortcut(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~KGlobalAccelShortcut() override;

    void start() override;
    void stop() override;
    bool available() const override { return available_; }

private slots:
    void pressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    QCoro::Task<> registerAction();
    void setAvailable(bool available);

    QDBusConnection bus_;
    QString componentPath_;
    bool started_ = false;
    bool available_ = false;
    // Raised by stop(), so that a registration still under way ends without effect.
    std::uint64_t generation_ = 0;
};

} // namespace kestrune
