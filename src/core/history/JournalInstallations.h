#pragma once

#include "core/history/InstallationRecord.h"
#include "core/journal/Event.h"
#include "core/journal/Journal.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// Adds the records whose identity the journal does not hold yet, the first of several with one
// identity, and returns how many were added. The stored list is present afterwards, even when
// nothing was added, and ordered by recording time, then identity (stable, so stored records that
// share an identity keep their order). A stored record is never replaced.
std::int64_t importInstallations(Journal& journal, const std::vector<InstallationRecord>& records);

// One timeline event per stored record, in the stored order; empty without a stored list.
std::vector<Event> installationEvents(const Journal& journal);

} // namespace kestrune
