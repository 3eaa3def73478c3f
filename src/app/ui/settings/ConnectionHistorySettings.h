#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace kestrune {

class ConnectionActivityMonitor;
class SystemEvents;

// Makes the Wi-Fi network-names rows for the monitor's provider; the section owns what it makes.
using WiFiNamesMaker = std::function<QWidget*(QWidget* parent)>;

// The "Connection History" section: the network and Bluetooth switches with the status rows that
// explain why nothing is recorded. While shown, each activation of the application re-reads the
// Bluetooth permission and state.
class ConnectionHistorySettings final : public QWidget {
    Q_OBJECT

public:
    // `events` may be null (no activations come); `wifiNames` absent leaves its place empty.
    ConnectionHistorySettings(ConnectionActivityMonitor& monitor, SystemEvents* events,
                              const WiFiNamesMaker& wifiNames = {}, QWidget* parent = nullptr);

private:
    void refresh();

    ConnectionActivityMonitor& monitor_;
    QCheckBox* network_;
    QLabel* wifiStatus_;
    QWidget* wifiNames_ = nullptr;
    QCheckBox* bluetooth_;
    QLabel* bluetoothStatus_;
};

} // namespace kestrune
