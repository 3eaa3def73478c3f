#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace kestrune {

class SystemEvents;
class WiFiDetailsProvider;

// The Wi-Fi network-names rows of the settings' connection section: the switch and, while names
// are on, the permission state. Refreshes the provider when shown and on each activation.
class WiFiNamesSettings final : public QWidget {
    Q_OBJECT

public:
    // `events` may be null (no activations come).
    WiFiNamesSettings(WiFiDetailsProvider& provider, SystemEvents* events,
                      QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    WiFiDetailsProvider& provider_;
    QCheckBox* toggle_;
    QLabel* status_;
    QPushButton* locationSettings_;
};

// The Wi-Fi names step at the end of the first folder setup: why names are offered, and the ways
// forward. It never switches names itself: `enable` does, through the host.
class WiFiNamesSetup final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> complete;
        std::function<void()> enable;
        std::function<void()> skip;
    };

    WiFiNamesSetup(WiFiDetailsProvider& provider, Actions actions, SystemEvents* events,
                   QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    WiFiDetailsProvider& provider_;
    Actions actions_;
    QLabel* without_;
    QLabel* status_;
    QHBoxLayout* buttons_;
};

} // namespace kestrune
