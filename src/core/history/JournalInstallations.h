#pragma once

#include "core/history/InstallationRecord.h"
#include "core/journal/Event.h"
#include "core/journal/Journal.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// Adds the records whose identity the journal does not hold yet, the first of several with one
// identity, and returns how many were added. The stored list is present afterwards, even when
// nothing was added, and ordered by recording time, then identity (stable, so stored records that
// share an identity keep their order). A stored record is never replaced.
std::int64_t importInstallations(Journal& journal, const std::vector<InstallationRecord>& records);

// The timeline events of the stored records (installationRunEvents: one per APT run, one per
// record of no run), in the stored order; empty without a stored list.
std::vector<Event> installationEvents(const Journal& journal);

// How far outside a package event's interval a record still counts as the same installation: the
// capture that saw it may read dpkg's database a while after the moment it is dated.
constexpr double packageEventMarginSeconds = 600;

// The identities of the records that a package event of the journal already shows: one of dpkg's
// packages that a capture found installed or changed to the record's version, the record's
// package (a foreign architecture's ":<arch>" aside), with the record's time within the event's
// interval, give or take packageEventMarginSeconds.
std::set<std::string> recordedByPackageEvents(const Journal& journal,
                                              const std::vector<InstallationRecord>& records);

} // namespace kestrune
