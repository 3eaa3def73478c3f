/*
 * Keeps a copy of the system's login-item status and changes it through coroutines that can
 * outlast the controller. After a wait they test a QPointer before touching a member again. A
 * change ends by reading the status back, and the private setters emit only when a value differs.
 */
#include "app/model/LoginLaunchController.h"
#include "core/platform/Translate.h"

#include <QPointer>

#include <exception>

namespace kestrune {

LoginLaunchController::LoginLaunchController(LoginItems& items, QObject* parent)
    : QObject(parent), items_(items) {
    QCoro::Task<> reading = refreshStatus();
}

bool LoginLaunchController::enabled() const {
    return status_ == LoginItemStatus::enabled || status_ == LoginItemStatus::requiresApproval;
}

QCoro::Task<> LoginLaunchController::refreshStatus() {
    // If reading 1 ends after reading 2 has begun, readings_ is 2 and the older answer is dropped.
    const std::uint64_t reading = ++readings_;
    QPointer<LoginLaunchController> self(this);
    QCoro::Task<LoginItemStatus> asking = items_.status();
    const LoginItemStatus status = co_await asking;
    if (self && reading == readings_) {
        setStatus(status);
    }
}

QCoro::Task<> LoginLaunchController::setEnabled(bool wanted) {
    if (busy_) {
        co_return;
    }
    // Set before the first wait, so a second call made meanwhile returns at the test above.
    setBusy(true);
    setError(std::nullopt);
    std::optional<std::string> failure;
    QPointer<LoginLaunchController> self(this);
    try {
        QCoro::Task<> changing = wanted ? items_.registerItem() : items_.unregisterItem();
        co_await changing;
    } catch (const std::exception& error) {
        // Only kept here: the controller may have gone during the wait, so setError() must come
        // after the test of self.
        failure = error.what();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // TRANSLATORS: "Open at Login" is the settings switch; {reason} the system's explanation.
        const std::string notChanged = translate("Couldn’t change Open at Login. {reason}");
        setError(fillIn(notChanged, {{"reason", *failure}}));
    }
    // Read after a failure too; busy_ stays set until this reading ends.
    QCoro::Task<> reading = refreshStatus();
    co_await reading;
    if (self) {
        setBusy(false);
    }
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
