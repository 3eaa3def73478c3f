#include "core/activity/ActivityTitle.h"
#include "core/history/InstallationRuns.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/ChangeTexts.h"
#include "core/journal/Event.h"
#include "core/journal/EventWording.h"
#include "core/journal/ShownTitles.h"
#include "core/platform/LanguageState.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// The display texts are made from the event's content, in the user's language. What the producers
// stored stays English; where windows showed that stored text as it is, it is made again from the
// content only when its English form is the stored text, so that an older journal's own words and
// a text made elsewhere still show as they were written.
namespace kestrune {

namespace {

// Where windows draw them, outside names are set between these two marks (ShownName.h), each
// as long as the other.
constexpr std::string_view isolateStart = "\u2068";
constexpr std::string_view isolateEnd = "\u2069";
// What a bidirectional control in a name is drawn as begins with this.
constexpr std::string_view controlMarkStart = "\u27E8";

// True when the shown texts are the English ones: no catalogue is in use and sizes are written
// with English numbers (another locale's separators would differ). Asked for every text the
// timeline and the search show, so the numbers are compared once per locale.
bool shownIsEnglish() {
    if (cataloguesInUse()) {
        return false;
    }
    thread_local std::uint64_t numbersLocale = 0;
    thread_local bool englishNumbers = false;
    if (const std::uint64_t changes = Text::localeChanges(); changes != numbersLocale) {
        constexpr std::int64_t sample = -1'500'000;
        englishNumbers = byteString(sample) == byteString(sample, EventWording::english());
        numbersLocale = changes;
    }
    return englishNumbers;
}

// Whether `isolatedText` is `plain` with names set between the marks that isolate them.
bool isolatesOf(std::string_view isolatedText, std::string_view plain) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t mark =
            std::min(isolatedText.find(isolateStart, at), isolatedText.find(isolateEnd, at));
        const std::string_view piece = isolatedText.substr(at, mark - at);
        if (!plain.starts_with(piece)) {
            return false;
        }
        plain.remove_prefix(piece.size());
        if (mark == std::string_view::npos) {
            return plain.empty();
        }
        at = mark + isolateStart.size();
    }
}

// The text made again from the content when its English form is the stored text, else the stored
// text. In English the shown text is the English one, so it is made once: a plain one is the
// stored text either way; an isolated one gives the plain one by dropping its marks, unless a name
// in it held a control (drawn as a visible mark, which the plain text keeps as it is).
template <class Make>
std::string madeLikeStored(const std::string& stored, NameForm names, const Make& make) {
    if (shownIsEnglish()) {
        if (names == NameForm::plain) {
            return stored;
        }
        std::string made = make(names, EventWording::english());
        if (made.find(controlMarkStart) == std::string::npos) {
            return isolatesOf(made, stored) ? made : shownName(stored, names);
        }
    }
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
