#pragma once

#include "core/journal/Event.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune {

class AppModel;

// The index the selection moves to by `offset` through `events`: from the first event whose id
// is `selectedId`; with no match, Down (a positive offset) starts before the first and any other
// before past the last; clamped to the list. None only for an empty list.
std::optional<std::size_t> historySelectionTarget(int offset,
                                                  const std::vector<const Event*>& events,
                                                  std::optional<std::string_view> selectedId);

// Moves the model's selection; writes it also when it stays on the same event.
void moveHistorySelection(AppModel& model, int offset, const std::vector<const Event*>& events);

} // namespace kestrune
