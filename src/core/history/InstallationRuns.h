#pragma once

#include "core/history/InstallationRecord.h"
#include "core/platform/ShownName.h"

#include <string>
#include <vector>

namespace kestrune {

struct Event;

// The timeline's events of imported records. The records of one APT run (InstallationRecord::
// aptRun) make one event: its lead is what the run asked for (the first by name), or the first
// package by name when it asked for none of them (an upgrade of libraries), and the run's other
// records are folded under it (Event::foldedInstallations), those asked for first, then by name.
// A record of no known run is an event of its own, as InstallationRecord::event makes it. The
// records stay whole: this is how they are shown, never how they are stored. Events come in the
// order of their leads' first records.
std::vector<Event> installationRunEvents(const std::vector<InstallationRecord>& records);

// The title of a run's event: "tree Installed", "tree and 2 dependencies Installed", "tree, vim
// and 1 dependency Installed", "tree, vim and 1 other package Upgraded", "libc6 and 29 other
// packages Upgraded"; the verb as the packages asked for went (all of them when none was): Installed,
// Upgraded, Reinstalled, or Changed when they went differently.
// In the user's language unless `wording` asks for the English the event stores.
std::string installationRunTitle(const InstallationRecord& lead,
                                 const std::vector<InstallationRecord>& folded, NameForm names,
                                 EventWording wording = EventWording::shown());

} // namespace kestrune
