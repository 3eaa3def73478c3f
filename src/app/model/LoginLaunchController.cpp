#include "app/model/LoginLaunchController.h"

#include <QPointer>

#include <exception>

namespace kestrune {

LoginLaunchController::LoginLaunchController(LoginItems& items, QObject* parent)
    : QObject(parent), items_(items) {
    status_ = items_.status();
}

bool LoginLaunchController::enabled() const {
    return status_ == LoginItemStatus::enabled || status_ == LoginItemStatus::requiresApproval;
}

void LoginLaunchController::refreshStatus() {
    setStatus(items_.status());
}

QCoro::Task<> LoginLaunchController::setEnabled(bool wanted) {
    if (busy_) {
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    std::optional<std::string> failure;
    QPointer<LoginLaunchController> self(this);
    try {
        if (wanted) {
            items_.registerItem();
        } else {
            auto unregistering = items_.unregisterItem();
            co_await unregistering;
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setError("Couldn’t change Open at Login. " + *failure);
    }
    refreshStatus();
    setBusy(false);
}

void LoginLaunchController::setStatus(LoginItemStatus status) {
    if (status_ != status) {
        status_ = status;
        emit statusChanged();
    }
}

void LoginLaunchController::setError(std::optional<std::string> error) {
    if (error_ != error) {
        error_ = std::move(error);
        emit errorChanged();
    }
}

void LoginLaunchController::setBusy(bool busy) {
    if (busy_ != busy) {
        busy_ = busy;
        emit busyChanged();
    }
}

} // namespace kestrune
