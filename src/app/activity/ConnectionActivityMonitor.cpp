/*
 * Turns network path, Wi-Fi, sleep and wake signals into activity records for one callback, and
 * drives the start, stop and sleep steps of the Bluetooth half. A path reading is converted on the
 * path monitor's thread, queued to the main thread, dropped if it repeats the last one, and handed
 * to a tracker that is asked for a change once a settling wait ends. Sleep tears observation down
 * and waking rebuilds it after a delay. Pending waits and queued readings are not recalled; they
 * carry a number and give up if the monitor's own has moved on.
 */
#include "app/activity/ConnectionActivityMonitor.h"

#include "app/activity/ConnectionActivityState.h"
#include "app/activity/WiFiDetailsProvider.h"
#include "app/activity/WiFiLinkMonitor.h"
#include "app/platform/Delays.h"
#include "app/platform/Preferences.h"
#include "app/platform/SystemEvents.h"
#include "core/activity/SystemActivity.h"
#include "core/platform/Clock.h"
#include "core/platform/Translate.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrune {
namespace {

// In seconds, counted from the latest wake: another wake during the wait starts the count again.
constexpr double wakeDelay = 5.0;

// A switch is on unless it holds the Boolean false.
bool readSwitch(const Preferences& preferences, const char* key) {
    return preferences.boolValue(key).value_or(true);
}

} // namespace

ConnectionActivityMonitor::ConnectionActivityMonitor(Preferences& preferences, Services services,
                                                     QObject* parent)
    : QObject(parent), preferences_(preferences), services_(services),
      networkEnabled_(readSwitch(preferences, networkKey)),
      bluetoothEnabled_(readSwitch(preferences, bluetoothKey)),
      wifiMonitor_(
          std::make_unique<WiFiLinkMonitor>(services.wifiLinks, services.clock, services.delays)),
      wifiDetails_(std::make_unique<WiFiDetailsProvider>(preferences, services.location,
                                                         services.wifiDetails)),
      state_(std::make_unique<State>()) {
    // A raw pointer is handed over and ownership stays here. The destructor stops the link monitor
    // before the members go, the provider first because it is declared later.
    wifiMonitor_->setDetails(wifiDetails_.get());
    // A change of the names switch or of the permission re-reads Wi-Fi as a new starting point.
    QPointer<ConnectionActivityMonitor> self(this);
    wifiDetails_->setChanged([self] {
        if (self) {
            self->wifiMonitor_->refreshLink();
        }
    });
}

ConnectionActivityMonitor::~ConnectionActivityMonitor() {
    // Quietly: no status changes, no records. Waits find the monitor gone.
    record_ = nullptr;
    started_ = false;
    wifiMonitor_->stop();
    state_->pathMonitor.reset();
    if (state_->connectToken) {
        services_.bluetooth.unregister(*state_->connectToken);
    }
    for (const auto& [address, token] : state_->disconnectTokens) {
        services_.bluetooth.unregister(token);
    }
}

void ConnectionActivityMonitor::start(Record record) {
    if (started_) {
        return;
    }
    // Flag and callback are set before observation begins, since readings are dropped while either
    // is missing.
    started_ = true;
    record_ = std::move(record);
    if (networkEnabled_) {
        startNetwork();
    }
    if (bluetoothEnabled_) {
        refreshBluetooth();
    }
    sleepObserver_ = connect(&services_.events, &SystemEvents::willSleep, this,
                             &ConnectionActivityMonitor::pauseForSleep);
    wakeObserver_ = connect(&services_.events, &SystemEvents::didWake, this,
                            &ConnectionActivityMonitor::resumeAfterWake);
}

void ConnectionActivityMonitor::stop() {
    started_ = false;
    record_ = nullptr;
    // Task numbers start at one, so zero matches no wait and a pending resumeAfterDelay() returns
    // without effect.
    wakeTask_ = 0;
    // A stop inside the wait after a wake would otherwise leave the monitor ignoring every
    // reading after the next start, until some later wake.
    sleeping_ = false;
    stopNetwork();
    stopBluetooth();
    disconnect(sleepObserver_);
    disconnect(wakeObserver_);
}

std::map<std::string, bool> ConnectionActivityMonitor::switches() const {
    return {{networkKey, networkEnabled_}, {bluetoothKey, bluetoothEnabled_}};
}

void ConnectionActivityMonitor::setSwitch(const std::string& key, bool enabled) {
    if (key == networkKey) {
        setNetworkEnabled(enabled);
    } else if (key == bluetoothKey) {
        setBluetoothEnabled(enabled);
    }
}

void ConnectionActivityMonitor::setNetworkEnabled(bool enabled) {
    if (enabled == networkEnabled_) {
        return;
    }
    networkEnabled_ = enabled;
    emit networkEnabledChanged();
    preferences_.setBool(networkKey, enabled);
    // Runs in both directions. Switching on while stopped or asleep only stores the flag; start()
    // or the end of the wake wait then begins observation from it.
    stopNetwork();
    if (enabled && started_ && !sleeping_) {
        startNetwork();
    }
}

void ConnectionActivityMonitor::setBluetoothEnabled(bool enabled) {
    if (enabled == bluetoothEnabled_) {
        return;
    }
    bluetoothEnabled_ = enabled;
    emit bluetoothEnabledChanged();
    preferences_.setBool(bluetoothKey, enabled);
    if (enabled) {
        if (started_ && !sleeping_) {
            refreshBluetooth();
        }
        return;
    }
    stopBluetooth();
    setBluetoothStatus(translate("Off"));
}

void ConnectionActivityMonitor::setWifiStatus(std::string status) {
    // Repeats emit nothing, so stopping an already paused network half is silent.
    if (status != wifiStatus_) {
        wifiStatus_ = std::move(status);
        emit wifiStatusChanged();
    }
}

void ConnectionActivityMonitor::setBluetoothStatus(std::string status) {
    if (status != bluetoothStatus_) {
        bluetoothStatus_ = std::move(status);
        emit bluetoothStatusChanged();
    }
}

void ConnectionActivityMonitor::pass(const SystemActivity& record) {
    if (record_) {
        record_(record);
    }
}

void ConnectionActivityMonitor::pauseForSleep() {
    sleeping_ = true;
    // Cancels the wait of an earlier wake. With a wake at 0 s and sleep at 3 s, the wait due at 5
    // s finds zero here and does not resume observation during the sleep.
    wakeTask_ = 0;
    stopNetwork();
    clearBluetoothListeners();
    state_->bluetoothPower.reset();
    if (bluetoothEnabled_) {
        setBluetoothStatus(translate("Paused during sleep"));
    }
}

void ConnectionActivityMonitor::resumeAfterWake() {
    // Readings stay ignored until the wait has passed.
    sleeping_ = true;
    // A new number replaces that of any wait still running. If wakes get numbers 4 and 5, wait 4
    // sees 5 here and returns, so observation restarts once.
    wakeTask_ = ++lastTask_;
    resumeAfterDelay(wakeTask_);
}

QCoro::Task<> ConnectionActivityMonitor::resumeAfterDelay(std::uint64_t task) {
    QPointer<ConnectionActivityMonitor> self(this);
    QCoro::Task<> wait = services_.delays.wait(wakeDelay);
    co_await wait;
    // The monitor may have been destroyed during the wait, so self is tested before any member is
    // read, and members are reached through it from here on.
    if (!self || self->wakeTask_ != task || !self->started_) {
        co_return;
    }
    self->wakeTask_ = 0;
    self->sleeping_ = false;
    if (self->networkEnabled_) {
        self->startNetwork();
    }
    // Tested again because startNetwork() emits signals, whose slots can run arbitrary code before
    // it returns.
    if (self && self->bluetoothEnabled_) {
        self->refreshBluetooth();
    }
}

void ConnectionActivityMonitor::stopNetwork() {
    wifiMonitor_->stop();
    setWifiStatus(translateInContext("recording status", "Paused"));
    // Cancelling the path monitor does not take back readings already queued. One posted under
    // generation 3 finds 4 here and is dropped.
    ++networkGeneration_;
    if (state_->pathMonitor) {
        state_->pathMonitor->cancel();
        state_->pathMonitor.reset();
    }
    networkTask_ = 0;
    // Tracker and sample must be reset together. If the sample stayed, an unchanged path after a
    // restart would be dropped as a repeat and the new tracker would get no starting point.
    state_->networkTracker.reset();
    state_->networkSample.reset();
}

void ConnectionActivityMonitor::startNetwork() {
    stopNetwork();
    QPointer<ConnectionActivityMonitor> self(this);
    const bool linked = wifiMonitor_->start([self](const SystemActivity& record) {
        if (self && self->started_ && self->networkEnabled_ && !self->sleeping_) {
            self->pass(record);
        }
    });
    setWifiStatus(linked ? translate("Wi-Fi link observation active")
                         : translate("Wi-Fi link observation unavailable"));

    state_->pathMonitor = services_.networkPaths.makeMonitor();
    // Copied after stopNetwork() has raised it; an earlier copy would make every reading look
    // outdated.
    const std::uint64_t generation = networkGeneration_;
    // The callback runs on another thread and must not reach through self, so it gets the clock
    // directly. Services outlive the monitor.
    Clock* clock = &services_.clock;
    state_->pathMonitor->start([self, generation, clock](const NetworkPath& path) {
        // On the path monitor's thread: convert and take the time, nothing more.
        const NetworkConnectionState state = networkState(path);
        // Taken before queuing, so a busy main thread does not shift the time of the reading.
        const Date time = clock->now();
        // Posted to the application object rather than the monitor, which may be gone by then;
        // self is examined only on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, state, time] {
                if (self && self->started_ && self->networkEnabled_ && !self->sleeping_ &&
                    self->networkGeneration_ == generation) {
                    self->receiveNetwork(state, time);
                }
            },
            Qt::QueuedConnection);
    });
}

NetworkConnectionState ConnectionActivityMonitor::networkState(const NetworkPath& path) {
    using Availability = NetworkConnectionState::Availability;
    using Interface = NetworkConnectionState::Interface;
    const Availability availability =
        path.status == NetworkPath::Status::satisfied            ? Availability::available
        : path.status == NetworkPath::Status::requiresConnection ? Availability::connectionRequired
                                                                 : Availability::unavailable;
    // A set, so two Ethernet interfaces give one entry and their order does not matter. A path
    // with loopback alone gives an empty set.
    std::set<Interface> interfaces;
    for (const NetworkPath::InterfaceType type : path.interfaceTypes) {
        switch (type) {
        case NetworkPath::InterfaceType::wifi:
            interfaces.insert(Interface::wifi);
            break;
        case NetworkPath::InterfaceType::wiredEthernet:
            interfaces.insert(Interface::ethernet);
            break;
        case NetworkPath::InterfaceType::cellular:
            interfaces.insert(Interface::cellular);
            break;
        case NetworkPath::InterfaceType::other:
            interfaces.insert(Interface::other);
            break;
        case NetworkPath::InterfaceType::loopback:
            break;
        }
    }
    return NetworkConnectionState::make(availability, std::move(interfaces), path.expensive,
                                        path.constrained);
}

void ConnectionActivityMonitor::receiveNetwork(const NetworkConnectionState& state, Date time) {
    // Repeats leave before a new wait is started, so they cannot put off settling. After a reset
    // the sample is empty and equals no state, so the first reading gets through.
    if (state_->networkSample == state) {
        return;
    }
    state_->networkSample = state;
    state_->networkTracker.receive(state, time);
    // Replaces the running wait. With different readings at 0 s and 1.5 s, the wait ending at 2 s
    // finds its number replaced, and only the one ending at 3.5 s settles.
    networkTask_ = ++lastTask_;
    settleNetwork(networkTask_);
}

QCoro::Task<> ConnectionActivityMonitor::settleNetwork(std::uint64_t task) {
    QPointer<ConnectionActivityMonitor> self(this);
    QCoro::Task<> wait = services_.delays.wait(State::networkDelay);
    co_await wait;
    if (!self || self->networkTask_ != task || !self->started_ || !self->networkEnabled_ ||
        self->sleeping_) {
        co_return;
    }
    self->networkTask_ = 0;
    // Empty when there is no change to report, as when only the starting point has been seen.
    const auto change = self->state_->networkTracker.settle(self->services_.clock.now());
    if (!change) {
        co_return;
    }
    // Dated from the tracker's first observation of the change, not from the end of the settling
    // wait.
    auto record = SystemActivity::make(Uuid::random(), change->firstObserved,
                                       SystemActivity::Kind::networkChanged);
    record.networkChange = NetworkConnectionChange{change->before, change->after};
    self->pass(record);
}

} // namespace kestrune
