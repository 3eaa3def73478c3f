#pragma once

#include "app/platform/LoginItems.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>
#include <string>

namespace kestrune {

// The "Open at Login" switch of the settings window: the login-item status the system reports,
// whether a change is under way and the last failure. Bound to the main thread; observes nothing
// itself, so the status changes only at construction, on refreshStatus() and after a change.
class LoginLaunchController final : public QObject {
    Q_OBJECT

public:
    // Reads the status once. `items` must outlive the controller.
    explicit LoginLaunchController(LoginItems& items, QObject* parent = nullptr);

    LoginItemStatus status() const { return status_; }
    // An item still waiting for approval already counts as switched on.
    bool enabled() const;
    const std::optional<std::string>& error() const { return error_; }
    bool busy() const { return busy_; }

    void refreshStatus();
    // Registers or unregisters; a request made while one runs is dropped. Ends with the status
    // the system reports after the attempt, whatever was wanted.
    QCoro::Task<> setEnabled(bool wanted);
    void openSystemSettings() { items_.openSystemSettings(); }

signals:
    void statusChanged();
    void errorChanged();
    void busyChanged();

private:
    void setStatus(LoginItemStatus status);
    void setError(std::optional<std::string> error);
    void setBusy(bool busy);

    LoginItems& items_;
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    std::optional<std::string> error_;
    bool busy_ = false;
};

} // namespace kestrune
