#pragma once

#include <QWidget>

class QCheckBox;

namespace kestrune {

class EnvironmentActivityMonitor;

// The "Environment History" section: only the monitor's switch, which has no status text.
class EnvironmentHistorySettings final : public QWidget {
    Q_OBJECT

public:
    explicit EnvironmentHistorySettings(EnvironmentActivityMonitor& monitor,
                                        QWidget* parent = nullptr);

private:
    EnvironmentActivityMonitor& monitor_;
    QCheckBox* toggle_;
};

} // namespace kestrune
