#include "app/platform/SysfsThermal.h"

#include "app/platform/BackgroundWork.h"
#include "core/activity/ThermalZones.h"

#include <QCoroFuture>
#include <QPointer>

namespace kestrune {

SysfsThermal::SysfsThermal(std::string sysfsRoot, QObject* parent)
    : Thermal(parent), sysfsRoot_(std::move(sysfsRoot)) {
    poll_.setInterval(pollInterval);
    poll_.setTimerType(Qt::CoarseTimer);
    // Runs on after this handle goes.
    connect(&poll_, &QTimer::timeout, this, [this] { QCoro::Task<> reading = refresh(); });
    poll_.start();
    QCoro::Task<> first = refresh();
}

void SysfsThermal::readAgain() {
    state_.reset();
    // Runs on after this handle goes; it overtakes any older read still under way.
    QCoro::Task<> reading = refresh();
}

QCoro::Task<> SysfsThermal::refresh() {
    const QPointer<SysfsThermal> self(this);
    const std::uint64_t generation = ++refreshGeneration_;
    // Some zones are read through the firmware, which can take a while.
    QFuture<std::string> reading =
        BackgroundWork::run([root = sysfsRoot_] { return thermalState(readThermalZones(root)); });
    const std::string state = co_await reading;
    if (!self || generation != self->refreshGeneration_ || self->state_ == state) {
        co_return;
    }
    self->state_ = state;
    emit self->changed();
}

} // namespace kestrune
