#pragma once

#include "app/platform/Thermal.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace kestrune {

// The thermal state of the kernel's thermal zones (<sysfsRoot>/class/thermal), read off the main
// thread at construction and then every 10 seconds. Unknown until the first reading arrives.
class SysfsThermal final : public Thermal {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds pollInterval{10};

    explicit SysfsThermal(std::string sysfsRoot = "/sys", QObject* parent = nullptr);

    std::optional<std::string> state() const override { return state_; }
    void readAgain() override;

    // Reads the zones once and announces a change; the poll calls it.
    QCoro::Task<> refresh();

private:
    std::string sysfsRoot_;
    QTimer poll_;
    std::optional<std::string> state_;
    // Raised by every refresh; a reading that a later refresh overtook is dropped, so a slow
    // older read never replaces a newer state.
    std::uint64_t refreshGeneration_ = 0;
};

} // namespace kestrune
