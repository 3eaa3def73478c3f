#pragma once

#include "app/ui/inspector/DetailRow.h"

namespace kestrune {

struct Event;

// The inspector's texts around the change blocks, as pure functions of the event.
namespace EventContext {

// "STATE DIFFERENCE" for a comparison of saved states, else "CHANGE DETAILS".
std::string sectionTitle(bool isStateComparison);

// "Folder path" for a storage event, else "Path".
std::string pathTitle(const Event& event);

// The one context section that says where the event comes from and what it can prove: the
// live-activity record, else the observation gap, else the installation record, else the
// comparison of two observations (worded by `isStateComparison`).
DetailRows rows(const Event& event, bool isStateComparison);

} // namespace EventContext

} // namespace kestrune
