#include "core/history/HistoryExport.h"

#include "core/history/ExportEventCleaner.h"
#include "core/platform/JsonPretty.h"
#include "core/platform/JsonWriter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 10> csvHeader = {
    "Observed At (UTC)", "Interval Start (UTC)", "Category", "Title", "Details", "Path",
    "Identifier", "Importance", "Mode", "Structured Details (JSON)"};

constexpr std::string_view lineEnd = "\r\n";

// The first character of the value once white space, line breaks and NUL are trimmed from its
// start, or nothing when only those remain.
std::optional<UChar32> firstAfterTrim(std::string_view value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    const auto length = static_cast<std::int32_t>(value.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c != 0 && !u_isUWhiteSpace(c)) {
            return c;
        }
    }
    return std::nullopt;
}

bool readsAsFormula(std::string_view value) {
    if (!value.empty() && (value.front() == '\t' || value.front() == '\r' ||
                           value.front() == '\n' || value.front() == '\0')) {
        return true;
    }
    const auto first = firstAfterTrim(value);
    return first && (*first == '=' || *first == '+' || *first == '-' || *first == '@');
}

std::string csvData(const HistoryExport& request, bool includePrivateDetails) {
    std::string out = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < csvHeader.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        appendCsvCell(out, csvHeader[i]);
    }
    out += lineEnd;
    ExportEventCleaner cleaner(includePrivateDetails);
    for (const Event& event : request.events) {
        cleaner.clean(event);
        for (std::size_t i = 0; i < ExportEventCleaner::columnMembers.size(); ++i) {
            appendCsvCell(out, cleaner.column(i));
            out += ',';
        }
        appendCsvCell(out, request.mode);
        out += ',';
        appendCsvCell(out, cleaner.json());
        out += lineEnd;
    }
    return out;
}

void appendMember(std::string& out, std::string_view name, std::string_view json) {
    out += ",\n  \"";
    out += name;
    out += "\" : ";
    out += json;
}

std::string jsonData(const HistoryExport& request, bool includePrivateDetails) {
    std::string out = "{\n  \"events\" : [";
    ExportEventCleaner cleaner(includePrivateDetails);
    bool first = true;
    for (const Event& event : request.events) {
        cleaner.clean(event);
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendPrettyJson(out, cleaner.json(), 2);
    }
    if (!first) {
        out += "\n  ";
    }
    out += ']';
    appendMember(out, "exportedAt", encodeJson(iso8601(request.exportedAt)));
    appendMember(out, "includesPrivateDetails", includePrivateDetails ? "true" : "false");
    appendMember(out, "limitations", encodeJson(HistoryExport::limitations));
    appendMember(out, "mode", encodeJson(request.mode));
    appendMember(out, "schemaVersion", "1");
    out += "\n}";
    return out;
}

} // namespace

void appendCsvCell(std::string& out, std::string_view value) {
    out += '"';
    if (readsAsFormula(value)) {
        out += '\'';
    }
    std::size_t start = 0;
    for (std::size_t quote = value.find('"'); quote != std::string_view::npos;
         quote = value.find('"', start)) {
        out.append(value.substr(start, quote + 1 - start));
        out += '"';
        start = quote + 1;
    }
    out.append(value.substr(start));
    out += '"';
}

std::string HistoryExport::data(Format format, bool includePrivateDetails) const {
    return format == Format::csv ? csvData(*this, includePrivateDetails)
                                 : jsonData(*this, includePrivateDetails);
}

} // namespace kestrune
