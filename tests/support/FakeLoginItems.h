#pragma once

#include "app/platform/LoginItems.h"
#include "core/platform/Error.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// Login items a test scripts: the status it reports, a refusal for the next change, and a status
// reading or an unregister that waits until the test lets it finish (a facility that hangs, or
// answers late). A successful change sets the status. A test lets every held call finish
// before the fake goes: a held call reads the fake when it goes on.
class FakeLoginItems final : public LoginItems {
public:
    ~FakeLoginItems() override {
        finishUnregister();
        finishStatus();
    }

    QCoro::Task<LoginItemStatus> status() override {
        ++statusReads;
        if (holdStatus) {
            auto pending = std::make_shared<QPromise<void>>();
            pending->start();
            pendingStatus_.push_back(pending);
            QFuture<void> released = pending->future();
            co_await released;
        }
        ++statusAnswers;
        co_return scripted;
    }

    QCoro::Task<> registerItem() override {
        ++registers;
        if (refusal) {
            throw Error(*refusal);
        }
        scripted = LoginItemStatus::enabled;
        co_return;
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

    bool unregisterPending() const { return pending_ != nullptr; }
    // Lets a held unregister go on.
    void finishUnregister() {
        if (auto promise = std::exchange(pending_, nullptr)) {
            promise->finish();
        }
    }
    std::size_t statusReadsPending() const { return pendingStatus_.size(); }
    // Lets the held status reading at `index` (0 the oldest) answer with the scripted status as
    // it is then.
    void finishStatus(std::size_t index) {
        if (index < pendingStatus_.size()) {
            auto promise = pendingStatus_[index];
            pendingStatus_.erase(pendingStatus_.begin() + static_cast<std::ptrdiff_t>(index));
            promise->finish();
        }
    }
    // Lets every held status reading answer.
    void finishStatus() {
        while (!pendingStatus_.empty()) {
            finishStatus(0);
        }
    }

    LoginItemStatus scripted = LoginItemStatus::notRegistered;
    std::optional<std::string> refusal;
    bool holdUnregister = false;
    bool holdStatus = false;
    int statusReads = 0;
    // Readings that have answered; the caller has taken each in once it counts.
    int statusAnswers = 0;
    int registers = 0;
    int unregisters = 0;

private:
    std::shared_ptr<QPromise<void>> pending_;
    std::vector<std::shared_ptr<QPromise<void>>> pendingStatus_;
};

} // namespace kestrune
