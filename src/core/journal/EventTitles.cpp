#include "core/activity/ActivityTitle.h"
#include "core/history/InstallationRuns.h"
#include "core/journal/ChangeTexts.h"
#include "core/journal/Event.h"
#include "core/journal/EventWording.h"
#include "core/journal/ShownTitles.h"

#include <string>

// The display texts are made from the event's content, in the user's language. What the producers
// stored stays English; where windows showed that stored text as it is, it is made again from the
// content only when its English form is the stored text, so that an older journal's own words and
// a text made elsewhere still show as they were written.
namespace kestrune {

namespace {

template <class Make>
std::string madeLikeStored(const std::string& stored, NameForm names, const Make& make) {
    if (make(NameForm::plain, EventWording::english()) != stored) {
        return shownName(stored, names);
    }
    return make(names, EventWording::shown());
}

} // namespace

std::string displayTitle(const Event& event, NameForm names) {
    const EventWording shown = EventWording::shown();
    if (event.systemActivity) {
        return activityTitle(*event.systemActivity, names, shown);
    }
    if (const auto& record = event.installationRecord) {
        if (record->aptRun) {
            return installationRunTitle(*record, event.foldedInstallations, names, shown);
        }
        return record->eventTitle(names, shown);
    }
    if (const auto& record = event.memory) {
        return madeLikeStored(event.title, names, [&](NameForm form, EventWording wording) {
            return record->eventTitle(form, wording);
        });
    }
    if (event.observationGap) {
        return madeLikeStored(event.title, names, [](NameForm, EventWording wording) {
            return ObservationGap::eventTitle(wording);
        });
    }
    if (event.changes.empty()) {
        return shownName(event.title, names);
    }
    if (event.changes.front().as<Change::MetadataChanged>()) {
        return madeLikeStored(event.title, names, [&](NameForm form, EventWording wording) {
            return changeTitle(event, form, wording);
        });
    }
    return changeTitle(event, names, shown);
}

std::string displaySubtitle(const Event& event, NameForm names) {
    if (!event.changes.empty() && event.changes.front().as<Change::FreeDiskSpaceChanged>()) {
        return changeSubtitle(event, names, EventWording::shown());
    }
    if (const auto& record = event.systemActivity) {
        return madeLikeStored(event.subtitle, names, [&](NameForm form, EventWording wording) {
            return activitySubtitle(*record, form, wording);
        });
    }
    if (const auto& record = event.installationRecord) {
        return madeLikeStored(event.subtitle, names, [&](NameForm, EventWording wording) {
            return record->eventSubtitle(wording);
        });
    }
    if (const auto& record = event.memory) {
        return madeLikeStored(event.subtitle, names, [&](NameForm form, EventWording wording) {
            return record->eventSubtitle(form, wording);
        });
    }
    if (event.observationGap) {
        return madeLikeStored(event.subtitle, names, [](NameForm, EventWording wording) {
            return ObservationGap::eventSubtitle(wording);
        });
    }
    if (event.changes.empty()) {
        return shownName(event.subtitle, names);
    }
    return madeLikeStored(event.subtitle, names, [&](NameForm form, EventWording wording) {
        return changeSubtitle(event, form, wording);
    });
}

std::string Event::displayTitle() const {
    return kestrune::displayTitle(*this, NameForm::plain);
}

std::string Event::displaySubtitle() const {
    return kestrune::displaySubtitle(*this, NameForm::plain);
}

} // namespace kestrune
