/*
 * Flattens the folder and volume series into two CSV tables in one string. Points hold only a
 * capture index, so each row looks up its date in the shared capture list. Both tables go through
 * one row helper, which places the commas and line ends.
 */
#include "core/storage/StorageHistoryCsv.h"

#include "core/history/HistoryExport.h"

#include <initializer_list>
#include <string_view>

namespace kestrune {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view excluded = "[Excluded]";

// The cells are views read before the call returns, so callers may pass temporary strings, which
// live until their statement ends.
void appendRow(std::string& out, std::initializer_list<std::string_view> cells) {
    bool first = true;
    for (const std::string_view cell : cells) {
        if (!first) {
            out += ',';
        }
        first = false;
        appendCsvCell(out, cell);
    }
    out += lineEnd;
}

} // namespace

std::string storageHistoryCsv(const StorageHistory& history, bool includePrivateDetails) {
    std::string out;
    appendRow(out, {"Date (UTC)", "Path", "Bytes"});
    for (const auto& series : history.folders) {
        const std::string_view path = includePrivateDetails ? std::string_view(series.path) : excluded;
        for (const auto& point : series.points) {
            // The subscript is unchecked: point.capture must index history.captures.
            appendRow(out, {iso8601(history.captures[point.capture].date), path,
                            std::to_string(point.bytes)});
        }
    }
    // The row before has ended its own line, so this second line end makes the blank one, even
    // with no folders.
    out += lineEnd;
    appendRow(out, {"Date (UTC)", "Volume", "Free Bytes", "Total Bytes"});
    for (const auto& series : history.volumes) {
        const std::string_view name = includePrivateDetails ? std::string_view(series.name) : excluded;
        for (const auto& point : series.points) {
            appendRow(out, {iso8601(history.captures[point.capture].date), name,
                            std::to_string(point.freeBytes),
                            point.totalBytes ? std::to_string(*point.totalBytes) : std::string()});
        }
    }
    return out;
}

} // namespace kestrune
