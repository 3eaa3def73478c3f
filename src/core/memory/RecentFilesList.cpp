/*
 * Turns a desktop bookmark XML document into file entries by streaming it through expat. Each
 * piece handed to feed goes to XML_Parse, whose element callbacks drive one Reader: a bookmark's
 * start tag opens an entry, nested elements add to it, and the end tag passes it to the callback.
 * The Reader keeps its state between pieces, so a document may be cut anywhere. A fault ends the
 * reading and keeps its message, while entries already passed on stay with the receiver.
 */
#include "core/memory/RecentFilesList.h"

#include "core/platform/Hex.h"
#include "core/platform/Text.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace kestrune {

namespace {

// Expat joins a namespace and a local name with this byte.
constexpr char separator = '\x1f';
constexpr std::string_view bookmarkNamespace =
    "http://www.freedesktop.org/standards/desktop-bookmarks";

// The local name of an element in the bookmark namespace, or of an element in none.
std::optional<std::string_view> localName(std::string_view name, std::string_view ns) {
    // Expat leaves the separator out for an element in no namespace, so such a name matches only
    // an empty ns: a bare "private" gives nothing when bookmarkNamespace is asked for.
    const std::size_t split = name.find(separator);
    if (split == std::string_view::npos) {
        return ns.empty() ? std::optional(name) : std::nullopt;
    }
    if (name.substr(0, split) != ns) {
        return std::nullopt;
    }
    return name.substr(split + 1);
}

// Expat passes names and values alternately in one array ended by a null name, hence the steps of
// two. The value belongs to expat and is valid only during the callback.
const char* attribute(const XML_Char** attributes, std::string_view name) {
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
        if (name == a[0]) {
            return a[1];
        }
    }
    return nullptr;
}

std::optional<Date> stamp(const XML_Char** attributes, std::string_view name) {
    const char* value = attribute(attributes, name);
    return value != nullptr ? parseIso8601(value) : std::nullopt;
}

bool sameAsciiLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

struct Reader {
    std::function<void(RecentFileEntry&&)> each;
    std::size_t entries = 0;
    // The bookmark being read; absent outside one, or when its address is not a local file.
    std::optional<RecentFileEntry> current;
    // Separate from current because a bookmark with a refused address is still open: its children
    // are skipped until its own end tag.
    bool insideBookmark = false;
    bool isPrivate = false;

    void start(std::string_view name, const XML_Char** attributes) {
        if (localName(name, {}) == "bookmark") {
            insideBookmark = true;
            isPrivate = false;
            current.reset();
            const char* href = attribute(attributes, "href");
            if (href == nullptr) {
                return;
            }
            std::optional<std::string> path = localPathOfFileURI(href);
            if (!path) {
                return;
            }
            current = RecentFileEntry{.path = std::move(*path),
                                      .added = stamp(attributes, "added"),
                                      .modified = stamp(attributes, "modified"),
                                      .visited = stamp(attributes, "visited")};
            return;
        }
        if (!insideBookmark) {
            return;
        }
        const std::optional<std::string_view> local = localName(name, bookmarkNamespace);
        if (local == "private") {
            // The flag may come after the applications, so the entry is held back until the end
            // tag decides.
            isPrivate = true;
        } else if (local == "application" && current) {
            RecentFileEntry::Application application;
            if (const char* appName = attribute(attributes, "name")) {
                application.name = Text::repairedUtf8(appName);
            }
            application.modified = stamp(attributes, "modified");
            if (const char* count = attribute(attributes, "count")) {
                const std::string_view text(count);
                std::int64_t value = 0;
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), value);
                // The whole text must be a number: "12" gives 12, while "12x" stops early, "-3" is
                // negative and an overflowing value sets error. In those cases the application is
                // kept with a count of 0.
                if (error == std::errc() && end == text.data() + text.size() && value >= 0) {
                    application.count = value;
                }
            }
            current->applications.push_back(std::move(application));
        }
    }

    void end(std::string_view name) {
        if (localName(name, {}) != "bookmark" || !insideBookmark) {
            return;
        }
        if (current && !isPrivate) {
            ++entries;
            each(std::move(*current));
        }
        // Moving from current leaves the optional engaged, so it must be reset.
        current.reset();
        insideBookmark = false;
    }
};

} // namespace

// Application stamps of 10:00 and 12:00 give 12:00 even if modified says 15:00; only when no
// application has a stamp does 15:00 count. With no dates at all the result is empty.
std::optional<Date> RecentFileEntry::used() const {
    std::optional<Date> newest;
    const auto take = [&newest](const std::optional<Date>& date) {
        if (date && (!newest || *newest < *date)) {
            newest = date;
        }
    };
    for (const Application& application : applications) {
        take(application.modified);
    }
    if (!newest) {
        take(added);
        take(modified);
        take(visited);
    }
    return newest;
}

std::optional<std::string> localPathOfFileURI(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    // The length check comes first because substr throws when its start lies past the end.
    if (uri.size() < scheme.size() || !sameAsciiLetters(uri.substr(0, 5), "file:") ||
        uri.substr(5, 2) != "//") {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !sameAsciiLetters(host, "localhost")) {
        return std::nullopt;
    }
    rest = rest.substr(slash);
    // A query or fragment is no part of a file's path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    path.reserve(rest.size());
    // Decoding follows the cut at the query, so an escaped "%3F" ends up as a question mark inside
    // the path instead of ending it.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must exist: in "/a%4" i is 2 and the size 4, so it is refused; "/a%41" has
        // size 5 and passes.
        if (i + 2 >= rest.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(rest[i + 1]);
        const int low = hexDigitValue(rest[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole path, as one character may span several escapes: "%C3%A9" is two bytes
    // but one letter.
    if (path.empty() || path.front() != '/' || !Text::isValidUtf8(path)) {
        return std::nullopt;
    }
    return path;
}

struct RecentFilesParser::State {
    Reader reader;
    XML_Parser parser = nullptr;
    std::optional<std::string> error;
    bool done = false;
};

RecentFilesParser::RecentFilesParser(std::function<void(RecentFileEntry&&)> each)
    : state_(std::make_unique<State>()) {
    state_->reader.each = std::move(each);
    state_->parser = XML_ParserCreateNS("UTF-8", separator);
    if (state_->parser == nullptr) {
        state_->error = "The XML reader could not be created.";
        state_->done = true;
        return;
    }
    // The handlers get this address back as data; it stays valid because State lives on the heap
    // until the destructor has freed the parser.
    XML_SetUserData(state_->parser, &state_->reader);
    XML_SetElementHandler(
        state_->parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            static_cast<Reader*>(data)->start(name, attributes);
        },
        [](void* data, const XML_Char* name) { static_cast<Reader*>(data)->end(name); });
}

RecentFilesParser::~RecentFilesParser() {
    if (state_->parser != nullptr) {
        XML_ParserFree(state_->parser);
    }
}

bool RecentFilesParser::feed(std::string_view piece, bool last) {
    // After the end or a fault expat gets nothing more; later calls only repeat the outcome.
    if (state_->done) {
        return !state_->error;
    }
    // Pieces above 1 GiB are fed in parts; expat takes an int length.
    constexpr std::size_t most = std::numeric_limits<int>::max() / 2;
    std::size_t offset = 0;
    // Runs once even for an empty piece, so that feed({}, true) still tells expat the document is
    // over and an unclosed element is found.
    do {
        const std::size_t length = std::min(most, piece.size() - offset);
        const bool final = last && offset + length == piece.size();
        if (XML_Parse(state_->parser, piece.data() + offset, static_cast<int>(length),
                      final ? 1 : 0) != XML_STATUS_OK) {
            state_->error = std::string("Line ") +
                            std::to_string(XML_GetCurrentLineNumber(state_->parser)) + ": " +
                            XML_ErrorString(XML_GetErrorCode(state_->parser));
            state_->done = true;
            return false;
        }
        offset += length;
    } while (offset < piece.size());
    state_->done = last;
    return true;
}

const std::optional<std::string>& RecentFilesParser::error() const {
    return state_->error;
}

std::size_t RecentFilesParser::entries() const {
    return state_->reader.entries;
}

RecentFilesList RecentFilesList::parse(std::string_view document) {
    RecentFilesList list;
    RecentFilesParser parser(
        [&list](RecentFileEntry&& entry) { list.entries.push_back(std::move(entry)); });
    parser.feed(document, true);
    list.error = parser.error();
    return list;
}

} // namespace kestrune
