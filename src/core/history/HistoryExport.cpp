/*
 * Builds the whole export in memory, as CSV rows or as a JSON document laid out by hand. Each
 * event goes through one ExportEventCleaner, whose result must be appended before the next event
 * is cleaned. The output gathers in a ChunkedText, which is joined after the last event, so an
 * exception on the way discards everything.
 */
#include "core/history/HistoryExport.h"

#include "core/history/ExportEventCleaner.h"
#include "core/platform/JsonPretty.h"
#include "core/platform/JsonWriter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kestrune {

namespace {

// The first eight titles follow the order of ExportEventCleaner::columnMembers, and csvData then
// adds the mode and the JSON. A change to one order needs the same change in the others.
constexpr std::array<std::string_view, 10> csvHeader = {"Observed At (UTC)",
                                                        "Interval Start (UTC)",
                                                        "Category",
                                                        "Title",
                                                        "Details",
                                                        "Path",
                                                        "Identifier",
                                                        "Importance",
                                                        "Mode",
                                                        "Structured Details (JSON)"};

constexpr std::string_view lineEnd = "\r\n";

// The file built in pieces of about a megabyte and joined once at the end: a single growing
// buffer would, while it moves to a larger one, hold up to three times the file.
class ChunkedText {
public:
    // The piece to append to now; a new one once the current one is full.
    std::string& current() {
        // The size is checked only here, so an event appended through one reference is never split
        // and a piece may grow past the limit.
        if (current_.size() >= chunkSize) {
            done_.push_back(std::move(current_));
            current_ = std::string();
        }
        // Reserves 1,310,720 bytes for a limit of 1,048,576. The spare quarter lets the event that
        // crosses the limit usually fit without moving the buffer.
        if (current_.capacity() < chunkSize) {
            current_.reserve(chunkSize + chunkSize / 4);
        }
        return current_;
    }

    // To be called once, at the end: it empties the finished pieces as it copies them.
    std::string joined() {
        std::size_t total = current_.size();
        for (const std::string& chunk : done_) {
            total += chunk.size();
        }
        std::string text;
        text.reserve(total);
        for (std::string& chunk : done_) {
            text += chunk;
            // Swapping with a temporary frees the piece's memory at once; clear() would keep its
            // capacity.
            std::string().swap(chunk);
        }
        text += current_;
        return text;
    }

private:
    static constexpr std::size_t chunkSize = 1 << 20;
    std::vector<std::string> done_;
    std::string current_;
};

// The first character of the value once white space, line breaks and NUL are trimmed from its
// start, or nothing when only those remain.
std::optional<UChar32> firstAfterTrim(std::string_view value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    const auto length = static_cast<std::int32_t>(value.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        // Moves i past a whole UTF-8 sequence. Ill-formed bytes give a negative c, which is
        // neither NUL nor white space, so trimming stops there and no formula sign is found.
        U8_NEXT(bytes, i, length, c);
        if (c != 0 && !u_isUWhiteSpace(c)) {
            return c;
        }
    }
    return std::nullopt;
}

bool readsAsFormula(std::string_view value) {
    // Needs its own test because firstAfterTrim skips these characters: a tab before "abc" counts
    // here, while " =1+1" is caught below and "a=b" by neither.
    if (!value.empty() && (value.front() == '\t' || value.front() == '\r' ||
                           value.front() == '\n' || value.front() == '\0')) {
        return true;
    }
    const auto first = firstAfterTrim(value);
    return first && (*first == '=' || *first == '+' || *first == '-' || *first == '@');
}

std::string csvData(const HistoryExport& request, bool includePrivateDetails) {
    ChunkedText text;
    std::string& start = text.current();
    // The UTF-8 byte order mark, by which spreadsheets recognise the encoding. It has to be the
    // first thing in the file.
    start = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < csvHeader.size(); ++i) {
        if (i > 0) {
            start += ',';
        }
        appendCsvCell(start, csvHeader[i]);
    }
    start += lineEnd;
    ExportEventCleaner cleaner(includePrivateDetails);
    for (const Event& event : request.events) {
        cleaner.clean(event);
        std::string& out = text.current();
        for (std::size_t i = 0; i < ExportEventCleaner::columnMembers.size(); ++i) {
            // A member that is absent or removed still gives a quoted empty cell, so every row has
            // ten cells.
            appendCsvCell(out, cleaner.column(i));
            out += ',';
        }
        appendCsvCell(out, request.mode);
        out += ',';
        appendCsvCell(out, cleaner.json());
        out += lineEnd;
    }
    return text.joined();
}

// Starts with a comma, so another member must come before it. The name is not escaped, and the
// value must already be JSON.
void appendMember(std::string& out, std::string_view name, std::string_view json) {
    out += ",\n  \"";
    out += name;
    out += "\" : ";
    out += json;
}

std::string jsonData(const HistoryExport& request, bool includePrivateDetails) {
    ChunkedText text;
    text.current() = "{\n  \"events\" : [";
    ExportEventCleaner cleaner(includePrivateDetails);
    bool first = true;
    for (const Event& event : request.events) {
        cleaner.clean(event);
        std::string& out = text.current();
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendPrettyJson(out, cleaner.json(), 2);
    }
    std::string& out = text.current();
    // Without events the brackets stay together as "[]"; otherwise the closing one goes on a line
    // of its own.
    if (!first) {
        out += "\n  ";
    }
    out += ']';
    // The members, "events" included, are in alphabetical order; a new one belongs in its sorted
    // place.
    appendMember(out, "exportedAt", encodeJson(iso8601(request.exportedAt)));
    appendMember(out, "includesPrivateDetails", includePrivateDetails ? "true" : "false");
    appendMember(out, "limitations", encodeJson(HistoryExport::limitations));
    appendMember(out, "mode", encodeJson(request.mode));
    appendMember(out, "schemaVersion", "1");
    out += "\n}";
    return text.joined();
}

} // namespace

void appendCsvCell(std::string& out, std::string_view value) {
    out += '"';
    // The apostrophe goes inside the quotes, so it becomes part of the cell's value.
    if (readsAsFormula(value)) {
        out += '\'';
    }
    std::size_t start = 0;
    for (std::size_t quote = value.find('"'); quote != std::string_view::npos;
         quote = value.find('"', start)) {
        // Copies up to and including the quote, then adds the second one. For a"b the first round
        // appends a" and another quote, start becomes 2, and the rest, b, follows after the loop.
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
