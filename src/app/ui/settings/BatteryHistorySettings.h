#pragma once

#include "app/ui/settings/SettingsSection.h"

class QCheckBox;
class QLabel;

namespace kestrune {

class BatteryActivityMonitor;

// The "Battery History" section: the monitor's switch and, when it matters, its status.
class BatteryHistorySettings final : public QWidget {
    Q_OBJECT

public:
    explicit BatteryHistorySettings(BatteryActivityMonitor& monitor, QWidget* parent = nullptr);

private:
    void refresh();

    BatteryActivityMonitor& monitor_;
    QCheckBox* toggle_;
    QLabel* status_;
};

} // namespace kestrune
