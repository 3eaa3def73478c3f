/*
 * Chooses by calendar day, not by elapsed hours: at 00:10, an event from 23:50 the evening before
 * already shows its date.
 */
#include "app/ui/kit/CompactEventRowTexts.h"

#include "app/ui/kit/Formats.h"

namespace kestrune {

CompactEventTime compactEventTime(Date timestamp, Date now, const icu::TimeZone& zone) {
    return {Formats::sameDay(timestamp, now, zone) ? Formats::shortTime(timestamp, zone)
                                                   : Formats::monthDay(timestamp, zone),
            Formats::fullDateTime(timestamp, zone)};
}

} // namespace kestrune
