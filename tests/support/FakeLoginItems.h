#pragma once

#include "app/platform/LoginItems.h"
#include "core/platform/Error.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// Login items a test scripts: the status it reports, a refusal for the next change, and an
// unregister that waits until the test lets it finish. A successful change sets the status.
class FakeLoginItems final : public LoginItems {
public:
    ~FakeLoginItems() override { finishUnregister(); }

    LoginItemStatus status() const override {
        ++statusReads;
        return scripted;
    }

    void registerItem() override {
        ++registers;
        if (refusal) {
            throw Error(*refusal);
        }
        scripted = LoginItemStatus::enabled;
    }

    QCoro::Task<> unregisterItem() override {
        ++unregisters;
        if (holdUnregister) {
            pending_ = std::make_shared<QPromise<void>>();
            pending_->start();
            QFuture<void> released = pending_->future();
            co_await released;
        }
        if (refusal) {
            throw Error(*refusal);
        }
        scripted = LoginItemStatus::notRegistered;
    }

    void openSystemSettings() override { ++settingsOpened; }

    bool unregisterPending() const { return pending_ != nullptr; }
    // Lets a held unregister go on.
    void finishUnregister() {
        if (auto promise = std::exchange(pending_, nullptr)) {
            promise->finish();
        }
    }

    LoginItemStatus scripted = LoginItemStatus::notRegistered;
    std::optional<std::string> refusal;
    bool holdUnregister = false;
    mutable int statusReads = 0;
    int registers = 0;
    int unregisters = 0;
    int settingsOpened = 0;

private:
    std::shared_ptr<QPromise<void>> pending_;
};

} // namespace kestrune
