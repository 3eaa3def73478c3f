#pragma once

#include "app/platform/LoginItems.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The "Open at Login" switch of the settings window: the login-item status the system reports,
// whether a change is under way and the last failure. Bound to the main thread; observes nothing
// itself, so the status changes only after construction, on refreshStatus() and after a change.
// The status is read off the main thread; only the newest reading is shown.
class LoginLaunchController final : public QObject {
    Q_OBJECT

public:
    // Starts reading the status; until it comes the status is notRegistered. `items` must
    // outlive the controller.
    explicit LoginLaunchController(LoginItems& items, QObject* parent = nullptr);

    LoginItemStatus status() const { return status_; }
    // An item still waiting for approval already counts as switched on.
    bool enabled() const;
    const std::optional<std::string>& error() const { return error_; }
    bool busy() const { return busy_; }

    // Reads the status again; ends once it is shown, or overtaken by a newer reading.
    QCoro::Task<> refreshStatus();
    // Registers or unregisters; a request made while one runs is dropped. Ends with the status
    // the system reports after the attempt, whatever was wanted.
    QCoro::Task<> setEnabled(bool wanted);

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
    // Numbers the readings: an older one that ends later is not shown.
    std::uint64_t readings_ = 0;
};

} // namespace kestrune
