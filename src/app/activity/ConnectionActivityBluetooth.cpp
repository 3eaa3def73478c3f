// The Bluetooth half of the connection monitor: radio power and paired-device connections.
#include "app/activity/ConnectionActivityMonitor.h"

#include "app/activity/ConnectionActivityState.h"
#include "app/platform/Delays.h"
#include "core/activity/SystemActivity.h"
#include "core/platform/Clock.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <QPointer>

#include <set>
#include <vector>

namespace kestrune {
namespace {

// A limit in graphemes, not bytes, so the cut does not split a visible character.
constexpr std::size_t longestDeviceName = 120;

// Only a definite on or off gives a value. The remaining radio states give none, so they are not
// mistaken for a switch to off.
std::optional<bool> powerFlag(BluetoothRadioState state) {
    switch (state) {
    case BluetoothRadioState::poweredOn:
        return true;
    case BluetoothRadioState::poweredOff:
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> ConnectionActivityMonitor::deviceClass(const BluetoothDevice& device) {
    // The major class sits in bits 8 to 12 of the Bluetooth class of device. For 0x240404 the
    // shift gives 0x2404 and the mask 4, an audio / video accessory. A missing class counts as 0
    // and ends in the default branch, without a text.
    const std::uint32_t major = (device.classOfDevice.value_or(0) >> 8) & 0x1F;
    switch (major) {
    case 1:
        return "Computer";
    case 2:
        return "Phone";
    case 4:
        return "Audio / video accessory";
    case 5:
        return "Input accessory";
    case 6:
        return "Imaging accessory";
    case 7:
        return "Wearable";
    case 8:
        return "Toy";
    case 9:
        return "Health accessory";
    default:
        return std::nullopt;
    }
}

std::string ConnectionActivityMonitor::deviceName(const BluetoothDevice& device) {
    // Trimmed before the test, so a name of nothing but blanks gets the fallback as well.
    const std::string name = Text::trimmed(device.name.value_or(""));
    if (name.empty()) {
        return "Bluetooth Device";
    }
    return Text::graphemePrefix(name, longestDeviceName);
}

bool ConnectionActivityMonitor::bluetoothAllowed() const {
    return services_.bluetoothPermission.authorization() == BluetoothPermission::allowedAlways;
}

// Walks through permission, central, radio and paired devices in that order, and returns with a
// status at the first stage that is not ready. It may be called again at any time:
// centralStateChanged() does so for each radio change, and a setup that is already listening only
// loses its unpaired devices.
void ConnectionActivityMonitor::refreshBluetooth() {
    if (!started_ || !bluetoothEnabled_ || sleeping_) {
        return;
    }
    const int permission = services_.bluetoothPermission.authorization();
    if (permission == BluetoothPermission::restricted ||
        permission == BluetoothPermission::denied) {
        clearBluetoothListeners();
        state_->bluetoothPower.reset();
        setBluetoothStatus(translate("Bluetooth permission is unavailable. Review Bluetooth "
                                     "access in system settings."));
        return;
    }
    // Does not return here: the central is still made below, and its state change brings control
    // back. Once a central exists, the bluetoothAllowed() test below ends the pass while the
    // permission is undecided.
    if (permission == BluetoothPermission::notDetermined) {
        setBluetoothStatus(translate("Waiting for Bluetooth permission\u2026"));
    } else if (permission != BluetoothPermission::allowedAlways) {
        clearBluetoothListeners();
        state_->bluetoothPower.reset();
        setBluetoothStatus(translate("Bluetooth permission status is unavailable."));
        return;
    }

    if (!state_->central) {
        state_->central = services_.bluetooth.makeCentral();
        // Each central gets its own number, held by its handler. A late call from central 3 is
        // told apart once central 4 is in place.
        const std::uint64_t identity = ++state_->centralIdentity;
        connect(state_->central.get(), &BluetoothCentral::stateChanged, this,
                [this, identity] { centralStateChanged(identity); });
        // The radio state is not read yet; the next pass, started by stateChanged, goes on from
        // here.
        return;
    }
    if (!bluetoothAllowed()) {
        return;
    }

    const BluetoothRadioState radio = state_->central->state();
    // Comes before the return for a radio that is not on, so that switching off is itself
    // observed.
    observeBluetoothPower(powerFlag(radio), services_.clock.now());
    if (radio != BluetoothRadioState::poweredOn) {
        // Drops the device baselines too. When the radio is back, connectToken is empty and the
        // present states are taken afresh, so the gap does not show up as a run of changes.
        clearBluetoothListeners();
        setBluetoothStatus(radio == BluetoothRadioState::poweredOff
                               ? translate("Bluetooth is off \u00B7 watching for power changes")
                               : translate("Bluetooth is unavailable \u00B7 history paused"));
        return;
    }

    // No list and an empty list differ: the first ends the pass, the second goes on and forgets
    // every tracked device.
    const std::optional<std::vector<BluetoothDevice>> devices = services_.bluetooth.pairedDevices();
    if (!devices) {
        setBluetoothStatus(translate("The paired-device list is unavailable. No connection "
                                     "history is being recorded."));
        return;
    }
    std::set<std::string> paired;
    for (const BluetoothDevice& device : *devices) {
        if (device.address) {
            paired.insert(*device.address);
        }
    }
    // Collected first, because erasing from the tracker map inside a loop over it would invalidate
    // the iterator in use. The addresses are copies and outlive the erased keys.
    std::vector<std::string> unpaired;
    for (const auto& [address, tracker] : state_->bluetoothTrackers) {
        if (!paired.contains(address)) {
            unpaired.push_back(address);
        }
    }
    for (const std::string& address : unpaired) {
        // A settle wait still running for this device finds no task and ends without a record.
        state_->bluetoothTasks.erase(address);
        unregisterDisconnect(address);
        state_->bluetoothTrackers.erase(address);
        state_->bluetoothSamples.erase(address);
        state_->deviceNames.erase(address);
        state_->deviceClasses.erase(address);
        state_->connectedAt.erase(address);
    }

    // Already listening: taking baselines again would overwrite trackers that may hold a change
    // still waiting to settle.
    if (state_->connectToken) {
        return;
    }
    // Each device's present state is a starting point, not a change.
    for (const BluetoothDevice& device : *devices) {
        if (!device.address) {
            continue;
        }
        const std::string& address = *device.address;
        state_->bluetoothTrackers.insert_or_assign(
            address, SettledTransition<bool>(State::deviceDelay, device.connected));
        state_->bluetoothSamples[address] = device.connected;
        state_->deviceNames[address] = deviceName(device);
        if (auto text = deviceClass(device)) {
            state_->deviceClasses[address] = std::move(*text);
        } else {
            state_->deviceClasses.erase(address);
        }
        // Only a connected device can disconnect; the others get their listener from
        // deviceChanged() once they connect.
        if (device.connected) {
            registerDisconnect(address);
        }
    }
    QPointer<ConnectionActivityMonitor> self(this);
    // A notification arriving during this call is not lost: bluetoothNotification() queues its
    // work, so deviceChanged() compares registrations after connectToken has been set.
    state_->connectToken = services_.bluetooth.registerConnect(
        [self](BluetoothRegistration registration, const BluetoothDevice& device) {
            if (self) {
                self->bluetoothNotification(registration, device);
            }
        });
    if (!state_->connectToken) {
        // Undoes the disconnect listeners and baselines set up above, so the next refresh starts
        // from nothing.
        clearBluetoothListeners();
        setBluetoothStatus(translate("Bluetooth connection notifications are unavailable."));
        return;
    }
    setBluetoothStatus(translate("Observing supported paired-device connections"));
}

void ConnectionActivityMonitor::stopBluetooth() {
    // The power history is forgotten along with the central, so a later start does not compare
    // with a state from before the stop.
    state_->bluetoothPower.reset();
    clearBluetoothListeners();
    if (state_->central) {
        state_->central->disconnect(this);
        state_->central.reset();
    }
}

void ConnectionActivityMonitor::clearBluetoothListeners() {
    if (state_->connectToken) {
        services_.bluetooth.unregister(*state_->connectToken);
        state_->connectToken.reset();
    }
    for (const auto& [address, token] : state_->disconnectTokens) {
        services_.bluetooth.unregister(token);
    }
    state_->disconnectTokens.clear();
    // Cancels their waits: a wait that ends finds its task gone.
    state_->bluetoothTasks.clear();
    state_->bluetoothTrackers.clear();
    state_->bluetoothSamples.clear();
    state_->deviceNames.clear();
    state_->deviceClasses.clear();
    state_->connectedAt.clear();
}

void ConnectionActivityMonitor::centralStateChanged(std::uint64_t central) {
    // Ignores a signal from a central that has been replaced, or one that comes after
    // stopBluetooth().
    if (!state_->central || central != state_->centralIdentity) {
        return;
    }
    // State and time are taken now, not when the queued call runs. If the radio goes off and on
    // again before then, each call still reports its own state and moment.
    const std::optional<bool> poweredOn = powerFlag(state_->central->state());
    const Date time = services_.clock.now();
    QPointer<ConnectionActivityMonitor> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, central, poweredOn, time] {
            // A central dropped or replaced meanwhile speaks for nothing.
            if (!self || !self->state_->central || central != self->state_->centralIdentity) {
                return;
            }
            self->observeBluetoothPower(poweredOn, time);
            self->refreshBluetooth();
        },
        Qt::QueuedConnection);
}

void ConnectionActivityMonitor::observeBluetoothPower(std::optional<bool> poweredOn, Date time) {
    // Checked here again because the queued call may run after a stop, a sleep or a withdrawn
    // permission.
    if (!started_ || !bluetoothEnabled_ || sleeping_ || !bluetoothAllowed()) {
        return;
    }
    if (const auto record = state_->bluetoothPower.receive(poweredOn, time)) {
        pass(*record);
    }
}

void ConnectionActivityMonitor::bluetoothNotification(std::uint64_t registration,
                                                      const BluetoothDevice& device) {
    if (!device.paired || !device.address) {
        return;
    }
    // The queued call runs after this function has returned, so it gets copies of the values and
    // not the device reference.
    const std::string address = *device.address;
    const std::string name = deviceName(device);
    const bool connected = device.connected;
    std::optional<std::string> classText = deviceClass(device);
    const Date time = services_.clock.now();
    QPointer<ConnectionActivityMonitor> self(this);
    // Read at once, acted on in a task of its own, as the radio's announcements are.
    QMetaObject::invokeMethod(
        this,
        [self, registration, connected, address, classText, name, time] {
            if (self) {
                self->deviceChanged(registration, connected, address, classText, name, time);
            }
        },
        Qt::QueuedConnection);
}

void ConnectionActivityMonitor::deviceChanged(std::uint64_t registration, bool connected,
                                              const std::string& address,
                                              std::optional<std::string> classText,
                                              const std::string& name, Date time) {
    if (!started_ || sleeping_ || !bluetoothEnabled_ || !bluetoothAllowed()) {
        return;
    }
    // The event counts if its registration is the connect listener or one of the current
    // disconnect listeners. After clearBluetoothListeners() both are empty, so events still queued
    // from before match nothing.
    bool current = state_->connectToken == registration;
    for (const auto& [tokenAddress, token] : state_->disconnectTokens) {
        current = current || token == registration;
    }
    // A registration from an earlier setup.
    if (!current) {
        return;
    }
    // A connection renews the disconnect listener, which is what will report its end. If the
    // device can no longer be looked up, the old listener goes, but the change is still passed on
    // below.
    if (connected && services_.bluetooth.device(address)) {
        registerDisconnect(address);
    } else {
        unregisterDisconnect(address);
    }
    if (classText) {
        state_->deviceClasses[address] = std::move(*classText);
    } else {
        state_->deviceClasses.erase(address);
    }
    receiveBluetooth(address, name, connected, time);
}

void ConnectionActivityMonitor::registerDisconnect(const std::string& address) {
    // Keeps at most one listener per address; overwriting the entry alone would leave the older
    // one registered with no token to remove it by.
    unregisterDisconnect(address);
    QPointer<ConnectionActivityMonitor> self(this);
    const auto token = services_.bluetooth.registerDisconnect(
        address, [self](BluetoothRegistration registration, const BluetoothDevice& device) {
            if (self) {
                self->bluetoothNotification(registration, device);
            }
        });
    if (token) {
        state_->disconnectTokens[address] = *token;
    }
}

void ConnectionActivityMonitor::unregisterDisconnect(const std::string& address) {
    const auto found = state_->disconnectTokens.find(address);
    if (found == state_->disconnectTokens.end()) {
        return;
    }
    // Copied out first, since erasing the entry invalidates the iterator.
    const BluetoothRegistration token = found->second;
    state_->disconnectTokens.erase(found);
    services_.bluetooth.unregister(token);
}

void ConnectionActivityMonitor::receiveBluetooth(const std::string& address,
                                                 const std::string& name, bool connected,
                                                 Date time) {
    state_->deviceNames[address] = name;
    const auto sample = state_->bluetoothSamples.find(address);
    // A repeated state only refreshes the name. It must not restart the wait, or steady repeats
    // could put off the record again and again.
    if (sample != state_->bluetoothSamples.end() && sample->second == connected) {
        return;
    }
    state_->bluetoothSamples[address] = connected;
    auto tracker = state_->bluetoothTrackers.find(address);
    if (tracker == state_->bluetoothTrackers.end()) {
        // A device first seen now: its first event counts as a change.
        tracker = state_->bluetoothTrackers
                      .emplace(address, SettledTransition<bool>(State::deviceDelay, !connected))
                      .first;
    }
    tracker->second.receive(connected, time);
    const std::uint64_t task = ++lastTask_;
    // Replaces the number of an earlier wait. If a device connects as task 11 and drops as task 12
    // before the delay is over, wait 11 finds 12 here and ends; only wait 12 goes on to settle.
    state_->bluetoothTasks[address] = task;
    settleDevice(address, task);
}

// The address is taken by value because the coroutine uses it after the wait, when the caller's
// string may be gone.
QCoro::Task<> ConnectionActivityMonitor::settleDevice(std::string address, std::uint64_t task) {
    QPointer<ConnectionActivityMonitor> self(this);
    QCoro::Task<> wait = services_.delays.wait(State::deviceDelay);
    co_await wait;
    if (!self) {
        co_return;
    }
    State& state = *self->state_;
    const auto pending = state.bluetoothTasks.find(address);
    if (pending == state.bluetoothTasks.end() || pending->second != task) {
        co_return;
    }
    // Removed before the remaining checks, so a wait that ends without a record leaves no stale
    // task behind.
    state.bluetoothTasks.erase(pending);
    if (!self->started_ || !self->bluetoothEnabled_ || self->sleeping_ ||
        !self->bluetoothAllowed()) {
        co_return;
    }
    const auto tracker = state.bluetoothTrackers.find(address);
    if (tracker == state.bluetoothTrackers.end()) {
        co_return;
    }
    const auto change = tracker->second.settle(self->services_.clock.now());
    if (!change) {
        co_return;
    }
    std::optional<ObservedSession> session;
    if (!change->after) {
        // A session needs a connection that was itself seen to settle. A device already connected
        // when observation began has no start time, so its disconnection is recorded without one.
        if (const auto began = state.connectedAt.find(address); began != state.connectedAt.end()) {
            session = ObservedSession::make(began->second, change->firstObserved);
        }
        state.connectedAt.erase(address);
    } else {
        // Both ends use the moment a change was first seen, not when it settled. Connected at
        // 10:00 and gone at 10:45 gives a session between those two times, with the delay in
        // neither.
        state.connectedAt[address] = change->firstObserved;
    }
    const auto name = state.deviceNames.find(address);
    const auto classText = state.deviceClasses.find(address);
    auto record = SystemActivity::make(Uuid::random(), change->firstObserved,
                                       SystemActivity::Kind::bluetoothChanged);
    // Name and class come from the latest notification, and either may be absent: the name then
    // gets a fallback, the class stays empty.
    record.bluetoothChange = BluetoothConnectionChange::make(
        name != state.deviceNames.end() ? name->second : "Bluetooth Device", change->after,
        classText != state.deviceClasses.end() ? std::optional(classText->second) : std::nullopt,
        session);
    self->pass(record);
}

} // namespace kestrune
