// The newest release of an AppStream metainfo file, read with expat.
#include "core/capture/PackageFiles.h"

#include "core/platform/Date.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kestrune::PackageFiles {

namespace {

// Where a character sorts among the non-digit parts of a version: "~" before everything, even
// the end of the part, letters before other characters.
int rank(const char* at, const char* end) {
    if (at == end) {
        return 0;
    }
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '~') {
        return -1;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return c;
    }
    return c + 256;
}

bool isDigit(const char* at, const char* end) {
    return at != end && *at >= '0' && *at <= '9';
}

// Compares two versions part by part: non-digit parts character by character by rank, digit
// parts as numbers of any length ("1.10" after "1.9"). Negative, zero or positive.
int compareVersions(std::string_view a, std::string_view b) {
    const char* x = a.data();
    const char* xEnd = x + a.size();
    const char* y = b.data();
    const char* yEnd = y + b.size();
    while (x != xEnd || y != yEnd) {
        while ((x != xEnd && !isDigit(x, xEnd)) || (y != yEnd && !isDigit(y, yEnd))) {
            const int left = isDigit(x, xEnd) ? 0 : rank(x, xEnd);
            const int right = isDigit(y, yEnd) ? 0 : rank(y, yEnd);
            if (left != right) {
                return left - right;
            }
            x += x != xEnd && !isDigit(x, xEnd) ? 1 : 0;
            y += y != yEnd && !isDigit(y, yEnd) ? 1 : 0;
        }
        while (x != xEnd && *x == '0') {
            ++x;
        }
        while (y != yEnd && *y == '0') {
            ++y;
        }
        int first = 0;
        while (isDigit(x, xEnd) && isDigit(y, yEnd)) {
            if (first == 0) {
                first = *x - *y;
            }
            ++x;
            ++y;
        }
        if (isDigit(x, xEnd)) {
            return 1;
        }
        if (isDigit(y, yEnd)) {
            return -1;
        }
        if (first != 0) {
            return first;
        }
    }
    return 0;
}

// A release's time: its Unix "timestamp", else its ISO 8601 "date" (a day, or a day and time).
std::optional<double> releaseTime(const char* timestamp, const char* date) {
    if (timestamp != nullptr) {
        const std::string_view text(timestamp);
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return static_cast<double>(seconds);
        }
    }
    if (date != nullptr) {
        const std::string_view text(date);
        std::optional<Date> parsed = parseIso8601(text);
        if (!parsed && text.size() == 10) {
            parsed = parseIso8601(std::string(text) + "T00:00:00Z");
        }
        if (parsed) {
            return parsed->unixSeconds();
        }
    }
    return std::nullopt;
}

struct Release {
    std::string version;
    std::optional<double> time;
};

// A release with a time is newer than one without; of two with times, the later; else the
// higher version.
bool newer(const Release& a, const Release& b) {
    if (a.time.has_value() != b.time.has_value()) {
        return a.time.has_value();
    }
    if (a.time && *a.time != *b.time) {
        return *a.time > *b.time;
    }
    return compareVersions(a.version, b.version) > 0;
}

struct Reader {
    // The names of the open elements.
    std::vector<std::string> open;
    std::optional<Release> newest;

    void start(const char* name, const char** attributes) {
        if (std::strcmp(name, "release") == 0 && !open.empty() && open.back() == "releases") {
            const char* version = nullptr;
            const char* timestamp = nullptr;
            const char* date = nullptr;
            for (const char** a = attributes; a[0] != nullptr; a += 2) {
                if (std::strcmp(a[0], "version") == 0) {
                    version = a[1];
                } else if (std::strcmp(a[0], "timestamp") == 0) {
                    timestamp = a[1];
                } else if (std::strcmp(a[0], "date") == 0) {
                    date = a[1];
                }
            }
            if (version != nullptr && *version != '\0') {
                Release release{version, releaseTime(timestamp, date)};
                if (!newest || newer(release, *newest)) {
                    newest = std::move(release);
                }
            }
        }
        open.emplace_back(name);
    }
};

} // namespace

std::optional<std::string> metainfoRelease(std::string_view xml) {
    // Metainfo files are small; a larger input is not one.
    if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        return std::nullopt;
    }
    Reader reader;
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            static_cast<Reader*>(data)->start(name, attributes);
        },
        [](void* data, const XML_Char*) { static_cast<Reader*>(data)->open.pop_back(); });
    const bool whole =
        XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // A damaged file says nothing sure about its releases.
    if (!whole || !reader.newest) {
        return std::nullopt;
    }
    return std::move(reader.newest->version);
}

} // namespace kestrune::PackageFiles
