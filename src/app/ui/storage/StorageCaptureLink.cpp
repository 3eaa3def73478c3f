/*
 * Finds the journal event closest in time to a date and opens it in the model.
 */
#include "app/ui/storage/StorageCaptureLink.h"

#include "app/model/AppModel.h"

#include <cmath>

namespace kestrune {

const Event* captureEventAt(const Journal& journal, Date date) {
    const Event* nearest = nullptr;
    double distance = 0;
    for (const Event& event : journal.events) {
        const double away = std::abs(event.timestamp.secondsSince(date));
        if (!nearest || away < distance) {
            nearest = &event;
            distance = away;
        }
    }
    // The limit is inclusive: 43200 seconds away still counts, 43201 does not. Of two equally near
    // events, the first in the journal wins.
    return nearest && distance <= 12 * 3600 ? nearest : nullptr;
}

void openCaptureAt(AppModel& model, Date date) {
    if (const Event* event = captureEventAt(model.journal(), date)) {
        model.openEvent(*event);
    }
}

} // namespace kestrune
