#pragma once

#include "app/ui/inspector/DetailRow.h"

namespace kestrune {

struct BatteryObservation;
struct ObservedSession;
struct SystemActivity;
struct VolumeContext;

// The facts of one volume as context rows: name, capacity, file system, location, access mode
// and device location, each only when recorded.
namespace VolumeContextDetails {
DetailRows rows(const VolumeContext& volume);
} // namespace VolumeContextDetails

// Everything one live-activity record carries, as context rows in a fixed order of nine blocks;
// what is shown depends only on which payloads are present, never on the record's kind.
namespace ActivityContextDetails {

DetailRows rows(const SystemActivity& activity);

// The rows of one power-source reading, labelled as the previous one when `previous`.
DetailRows battery(const BatteryObservation& observation, bool previous);
// The duration of `session` under `label`, the battery across it, and the approximate-times note.
DetailRows sessionDetails(const ObservedSession& session, std::string_view label);

} // namespace ActivityContextDetails

} // namespace kestrune
