/*
 * Recognises a diagnostic report by its extension and infers the application from the text before
 * the first date in the name. The lower-cased extension is looked up in a small table; on a match,
 * the name without its extension is scanned from the left, trying the date pattern at each offset
 * until one fits. The pattern checks shape alone, so month 99 passes. A name without a date still
 * gives an entry, with no inferred application.
 */
#include "core/capture/DiagnosticReportEntry.h"

#include "core/platform/Paths.h"
#include "core/platform/Translate.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

namespace kestrune {

namespace {

// The extension must be written in lower case, because it is compared with text already
// lower-cased. Several extensions may share one type.
struct ReportType {
    std::string_view extension;
    const char* type;
};

// The types are stored in English, and shown through shownCaptureText.
constexpr ReportType reportTypes[] = {{"crash", translatable("Crash report")},
                                      {"hang", translatable("Hang report")},
                                      {"spin", translatable("Sample report")},
                                      {"ips", translatable("Diagnostic report")},
                                      {"diag", translatable("Diagnostic report")}};

// No letter outside ASCII lower-cases to a letter of the accepted extensions, so ASCII lower case
// accepts exactly the names a full Unicode lower-casing would.
std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool isSeparator(char c) {
    return c == '-' || c == '_';
}

// Consumes count decimal digits (any script's, as a regular expression's \d) at offset.
bool digits(std::string_view text, std::size_t& offset, int count) {
    for (int i = 0; i < count; ++i) {
        // U8_NEXT reads a byte without checking that one is left, so the end must be tested first.
        if (offset >= text.size()) {
            return false;
        }
        auto at = static_cast<std::int32_t>(offset);
        UChar32 c = 0;
        U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
        // An ill-formed sequence gives a negative c and ends the match. A digit of several bytes
        // counts once, as at has moved past all of them.
        if (c < 0 || !u_isdigit(c)) {
            return false;
        }
        offset = static_cast<std::size_t>(at);
    }
    return true;
}

// Whether a date "[-_]dddd[-_]dd[-_]dd" starts at offset.
bool dateAt(std::string_view text, std::size_t offset) {
    // Each group follows one separator, so "-2024-01-15" matches as 1 + 4, 1 + 2 and 1 + 2
    // characters. Text after the last group is not looked at, which lets a time follow the date.
    const int groups[] = {4, 2, 2};
    for (const int count : groups) {
        if (offset >= text.size() || !isSeparator(text[offset])) {
            return false;
        }
        ++offset;
        if (!digits(text, offset, count)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> applicationBeforeDate(std::string_view stem) {
    // Stepping by bytes is enough: a match starts with an ASCII separator, which never occurs
    // inside a multi-byte UTF-8 character, so the cut cannot split one. In "My_App_2024-01-15" the
    // first "_" fails on "A" and the second matches, giving "My_App".
    for (std::size_t offset = 0; offset < stem.size(); ++offset) {
        if (dateAt(stem, offset)) {
            // A name that begins with a date has no application, and the scan stops here without
            // trying a later date.
            if (offset == 0) {
                return std::nullopt;
            }
            return std::string(stem.substr(0, offset));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ObservedMetadata> diagnosticReportEntry(std::string path, std::string_view name) {
    const std::string_view extension = Paths::extension(name);
    const std::string lower = asciiLowercased(extension);
    for (const ReportType& known : reportTypes) {
        if (lower != known.extension) {
            continue;
        }
        const std::string_view stem = Paths::withoutExtension(name);
        // The value is the lower-cased extension, so "IPS" and "ips" are recorded alike, while the
        // name keeps its own case.
        ObservedMetadata entry = ObservedMetadata::make(ObservedMetadata::Kind::diagnostic,
                                                        std::move(path), std::string(name), lower);
        entry.reportType = known.type;
        entry.inferredApplication = applicationBeforeDate(stem);
        return entry;
    }
    return std::nullopt;
}

} // namespace kestrune
