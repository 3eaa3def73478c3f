#pragma once

#include "core/journal/Event.h"
#include "core/platform/Date.h"
#include "core/platform/RawEnum.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// A request to export events as a file to share: a CSV table or a JSON document.
struct HistoryExport {
    enum class Format { csv, json };

    static constexpr std::string_view limitations =
        "Observed history may be incomplete. Events before installation are partial. Observation "
        "intervals are not exact change times. State comparisons show endpoint differences, not "
        "every intervening event. This export is not a restorable backup.";

    // In the order they are written.
    std::vector<Event> events;
    // The view the events come from ("Timeline" or "Compare States"), copied unchanged.
    std::string mode;
    // Written only into JSON files.
    Date exportedAt;

    // The complete contents of the export file. Without private details, paths, programs, device
    // and Wi-Fi names, per-file sizes and memory texts are removed, and each event's private
    // values read "[Excluded]" wherever they occur in its texts. Works one event at a time, so
    // memory holds the file and one event. Throws EncodingError for a number with no JSON form;
    // nothing partial is returned. Does not change the request.
    std::string data(Format format, bool includePrivateDetails) const;
};

template <> struct RawValues<HistoryExport::Format> {
    static constexpr std::pair<HistoryExport::Format, std::string_view> table[] = {
        {HistoryExport::Format::csv, "CSV"},
        {HistoryExport::Format::json, "JSON"},
    };
};

inline constexpr std::array<HistoryExport::Format, 2> allHistoryExportFormats = {
    HistoryExport::Format::csv, HistoryExport::Format::json};

// Appends one CSV cell: the value quoted, its quotes doubled, and an apostrophe in front when a
// spreadsheet could read it as a formula (its first character after white space and NUL is one
// of "=+-@") or when it begins with a tab, a line break or NUL.
void appendCsvCell(std::string& out, std::string_view value);

} // namespace kestrune
