#pragma once

#include "core/journal/Event.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The most results one history search shows.
inline constexpr std::size_t historySearchLimit = 40;

// What a history search compares an event against, in caseless form: its display title, display
// subtitle, path, category (the stored name and, where they differ, the shown one and the one in
// the user's language), and its memory
// record's text and application name, joined by single spaces so that a query can span two
// fields.
std::string historySearchText(const Event& event);

// The folded texts of a history, newest first. Each text is shared, so a scan that still runs
// keeps the texts it reads alive when the history moves on.
using HistorySearchTexts = std::vector<std::shared_ptr<const std::string>>;

// The positions in `texts` of the first `limit` texts that contain `query` (trimmed and folded
// here; an empty query matches every text), in order. Absent when `cancelled` was raised: it is
// checked every few hundred texts, so a scan whose result nobody wants ends early.
std::optional<std::vector<std::size_t>> matchHistory(const HistorySearchTexts& texts,
                                                     std::string_view query, std::size_t limit,
                                                     const std::atomic<bool>& cancelled);

} // namespace kestrune
