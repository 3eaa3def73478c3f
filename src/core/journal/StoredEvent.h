#pragma once

#include "core/journal/Event.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// An event named by a list without copying it: the event stays where it is stored, and its serial
// names its value. Stored events are never changed in place and a serial passes only to an equal
// event, so equal serials mean equal events and comparing serials stands in for comparing the
// events. A fresh serial is never reused in the process, also after its storage is gone.
struct StoredEvent {
    const Event* event = nullptr;
    std::uint64_t serial = 0;
};

// One entry per event of `events`, in its order, with fresh serials. The entries are valid while
// `events` is neither changed nor destroyed (moving the vector keeps them valid).
std::vector<StoredEvent> storedEvents(const std::vector<Event>& events);

// The entries sorted like TimelinePresentation::newestFirst sorts events.
std::vector<StoredEvent> newestFirst(std::vector<StoredEvent> entries);
// The same for entries that replace `previous`: each entry whose event equals the one of
// `previous` with its identifier takes over that one's serial (each serial once), so whatever
// holds a copy of that event can keep it. `previous` must still be valid.
std::vector<StoredEvent> newestFirst(std::vector<StoredEvent> entries,
                                     const std::vector<StoredEvent>& previous);

// Two lists sorted newest first merged into one; of equal entries those of `first` come first,
// so merging the sorted parts of a list gives what sorting the whole list gives.
std::vector<StoredEvent> mergedNewestFirst(const std::vector<StoredEvent>& first,
                                           const std::vector<StoredEvent>& second);

} // namespace kestrune
