#pragma once

#include "core/platform/Translate.h"

#include <string>

namespace kestrune {

struct Application;
struct BackgroundItem;
struct Event;
struct Snapshot;

// Where an item stood at the latest observation, judged from the latest snapshot (absent when the
// journal has none). Every comparison is exact and case-sensitive.
namespace InspectorStatus {

// Marked for the catalogue; shown through translate().
inline constexpr const char* unknown = translatable("Unknown · location was not fully observed");

// Unknown when the application lies in or below an excluded path, or in no observed application
// folder; otherwise present when the snapshot lists the same path and bundle identifier.
std::string appStatus(const Application& application, const Snapshot* latest);

// Unknown when the definition's own path is excluded (a path below an excluded folder is not), or
// it lies in no observed background folder; otherwise present when the snapshot lists the same
// path and identifier.
std::string backgroundStatus(const BackgroundItem& item, const Snapshot* latest);

// Whether the event would offer the system's Login Items settings: a background event, or any
// event with two or more changes. Linux has no such settings page, so the inspector shows no
// button for it.
bool offersLoginItems(const Event& event);

} // namespace InspectorStatus

} // namespace kestrune
