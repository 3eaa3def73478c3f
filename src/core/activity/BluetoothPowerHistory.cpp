/*
 * Compares each Bluetooth power reading with the one before it and makes a record when they
 * differ.
 */
#include "core/activity/BluetoothPowerHistory.h"

namespace kestrune {

std::optional<SystemActivity> BluetoothPowerHistory::receive(std::optional<bool> poweredOn,
                                                             Date time) {
    // The reading is stored before the early return, absent ones too. On, absent, off therefore
    // gives no record.
    const std::optional<bool> previous = std::exchange(previous_, poweredOn);
    if (!previous || !poweredOn || *previous == *poweredOn) {
        return std::nullopt;
    }
    auto record =
        SystemActivity::make(Uuid::random(), time, SystemActivity::Kind::bluetoothPowerChanged);
    record.bluetoothPoweredOn = poweredOn;
    return record;
}

} // namespace kestrune
