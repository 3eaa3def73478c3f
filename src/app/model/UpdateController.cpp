/*
 * Ties an updater to the application: it checks whether the build qualifies, creates and starts
 * the updater, copies its reported states into properties and holds back a relaunch while
 * captureBusy_ reports work. Settings travel one way, from the toggles into the updater, and come
 * back through its signals to the mirror setters. Property changes pass through assignAndAnnounce,
 * which keeps repeated values silent.
 */
#include "app/model/UpdateController.h"

#include "app/model/AppDataLocation.h"
#include "app/platform/Delays.h"

#include <QPointer>

#include <exception>

namespace kestrune {

namespace {

// `owner` is cast down unchecked, so it must be an UpdateController. The field is written before
// the signal, so a slot that calls the getter sees the new value.
template <class T, class Signal>
void assignAndAnnounce(QObject* owner, T& field, T value, Signal changed) {
    if (field != value) {
        field = std::move(value);
        emit(static_cast<UpdateController*>(owner)->*changed)();
    }
}

} // namespace

const std::string UpdateController::feed =
#if defined(__aarch64__)
    "https://updates.kestrune.org/beta/appcast-arm64.xml";
#else
    "https://updates.kestrune.org/beta/appcast-x86_64.xml";
#endif

UpdateBuildInfo UpdateBuildInfo::current() {
    // With no public-key entry, start() returns before it makes an updater or sets available_.
    return {AppDataLocation::current().identifier, std::nullopt};
}

UpdateController::UpdateController(std::function<bool()> captureBusy, UpdaterFactory makeUpdater,
                                   UpdateBuildInfo build, Delays& delays, QObject* parent)
    : QObject(parent), captureBusy_(std::move(captureBusy)), makeUpdater_(std::move(makeUpdater)),
      build_(std::move(build)), delays_(delays) {}

UpdateController::~UpdateController() = default;

void UpdateController::start() {
    if (controller_) {
        return;
    }
    if (!build_.identifier || *build_.identifier != AppDataLocation::betaIdentifier) {
        return;
    }
    // Only a text entry counts; its content is the framework's business.
    if (!build_.publicKeyEntry ||
        !std::holds_alternative<std::string>(build_.publicKeyEntry->value)) {
        return;
    }
    setAvailable(true);
    // available_ is already true here, so a failed start leaves the controller available but not
    // connected, with the reason in error_.
    try {
        startUpdater();
    } catch (const std::exception& failure) {
        assignAndAnnounce(this, error_, std::optional<std::string>(failure.what()),
                          &UpdateController::errorChanged);
    }
}

void UpdateController::startUpdater() {
    if (!controller_) {
        std::unique_ptr<Updater> made = makeUpdater_(*this);
        made->start();
        // Kept only once start() has returned. If it throws, `made` destroys the updater and
        // controller_ stays null, so a later start() can try again.
        controller_ = std::move(made);
        Updater* updater = controller_.get();
        // The observations deliver the present values first, then every change.
        setCanCheck(updater->canCheckForUpdates());
        setAutomaticChecksMirror(updater->automaticallyChecksForUpdates());
        setAutomaticDownloadsMirror(updater->automaticallyDownloadsUpdates());
        connect(updater, &Updater::canCheckForUpdatesChanged, this, &UpdateController::setCanCheck);
        connect(updater, &Updater::automaticallyChecksForUpdatesChanged, this,
                &UpdateController::setAutomaticChecksMirror);
        connect(updater, &Updater::automaticallyDownloadsUpdatesChanged, this,
                &UpdateController::setAutomaticDownloadsMirror);
    }
    setConnected(true);
}

void UpdateController::setAutomaticChecks(bool enabled) {
    if (controller_) {
        controller_->setAutomaticallyChecksForUpdates(enabled);
    }
}

void UpdateController::setAutomaticDownloads(bool enabled) {
    if (controller_) {
        controller_->setAutomaticallyDownloadsUpdates(enabled);
    }
}

void UpdateController::checkForUpdates() {
    if (controller_) {
        controller_->checkForUpdates();
    }
}

std::string UpdateController::feedAddress() const {
    return feed;
}

bool UpdateController::postponeRelaunch(std::function<void()> relaunch) {
    // When idle, the callback is left uncalled and false is returned; true means it has been taken
    // over and runs from relaunchWhenIdle.
    if (!captureBusy_()) {
        return false;
    }
    // A QCoro task starts at once and runs on after its Task object is destroyed, so letting
    // `waiting` go out of scope doesn't cancel the poll.
    QCoro::Task<> waiting = relaunchWhenIdle(std::move(relaunch));
    return true;
}

// `relaunch` is taken by value so that it lives in the coroutine's frame across the waits.
QCoro::Task<> UpdateController::relaunchWhenIdle(std::function<void()> relaunch) {
    QPointer<UpdateController> self(this);
    // No limit: the relaunch follows at the first poll after the work has ended.
    for (;;) {
        // The controller may be destroyed during a wait. `self` is then null and has to be tested
        // before any member is touched; the relaunch is dropped in that case.
        if (!self) {
            co_return;
        }
        if (!captureBusy_()) {
            relaunch();
            co_return;
        }
        Delays& delays = delays_;
        QCoro::Task<> sleeping = delays.wait(1.0);
        co_await sleeping;
    }
}

void UpdateController::setAvailable(bool available) {
    assignAndAnnounce(this, available_, available, &UpdateController::availableChanged);
}

void UpdateController::setConnected(bool connected) {
    assignAndAnnounce(this, connected_, connected, &UpdateController::connectedChanged);
}

void UpdateController::setCanCheck(bool canCheck) {
    assignAndAnnounce(this, canCheck_, canCheck, &UpdateController::canCheckChanged);
}

// Writes the field only and never calls the updater, so a reported change can't loop back into it.
void UpdateController::setAutomaticChecksMirror(bool enabled) {
    assignAndAnnounce(this, automaticChecks_, enabled, &UpdateController::automaticChecksChanged);
}

void UpdateController::setAutomaticDownloadsMirror(bool enabled) {
    assignAndAnnounce(this, automaticDownloads_, enabled,
                      &UpdateController::automaticDownloadsChanged);
}

} // namespace kestrune
