#pragma once

#include "app/model/AppModel.h"
#include "support/FakeModelServices.h"

#include <QCoreApplication>

#include <utility>
#include <vector>

namespace kestrune {

// Replaces the fake archive, then runs the event loop until `model` has built the memory events
// off the main thread and merged them into its history.
inline void replaceSettled(FakeMemoryHistory& memory, const AppModel& model,
                           std::vector<MemoryRecord> records) {
    memory.replace(std::move(records));
    while (model.memoryEventsBuilding()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace kestrune
