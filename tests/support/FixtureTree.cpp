/*
 * Builds a temporary folder on disk and fills it with files, property lists, bundles, links and
 * FIFOs for tests. The constructor makes a uniquely named root, the other methods turn relative
 * paths into absolute ones below it, and the destructor removes the tree. Property lists are
 * always written as XML first; the binary form is converted from that text by libplist. A step
 * that fails throws, so a test does not go on with a half-built fixture.
 */
#include "support/FixtureTree.h"

#include "core/platform/Date.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kestrune {

namespace {

// Does not return: callers rely on the throw to stop them.
void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("fixture: cannot " + what + " " + path);
}

// Works through the input one character at a time, so the ampersands it adds are not escaped
// again. Quotes stay as they are, because the result is used only as element content, not in
// attributes.
std::string escapedXml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string realText(double value) {
    // NaN and the infinities are handled first, since to_chars would spell infinity as "inf".
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+infinity" : "-infinity";
    }
    char buffer[64];
    // Gives the shortest digits that read back as the same double, whatever the locale: 0.1
    // becomes "0.1". No terminating zero is written, so result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Appends one value to out and calls itself for the elements of dictionaries and arrays. The kind
// decides which accessor is dereferenced, so each case must use the one that belongs to it.
void appendXml(std::string& out, const PlistValue& value) {
    switch (value.kind()) {
    case PlistKind::dictionary:
        out += "<dict>";
        for (const auto& [key, element] : *value.dictionary()) {
            out += "<key>" + escapedXml(key) + "</key>";
            appendXml(out, element);
        }
        out += "</dict>";
        return;
    case PlistKind::array:
        out += "<array>";
        for (const PlistValue& element : *value.array()) {
            appendXml(out, element);
        }
        out += "</array>";
        return;
    case PlistKind::text:
        out += "<string>" + escapedXml(*value.text()) + "</string>";
        return;
    case PlistKind::integer:
        out += "<integer>" + std::to_string(*value.integer()) + "</integer>";
        return;
    case PlistKind::real:
        out += "<real>" + realText(*value.real()) + "</real>";
        return;
    case PlistKind::boolean:
        out += *value.boolean() ? "<true/>" : "<false/>";
        return;
    case PlistKind::date:
        out += "<date>" + iso8601(*value.date()) + "</date>";
        return;
    case PlistKind::data:
        out += "<data>" + base64Encode(*value.data()) + "</data>";
        return;
    }
}

} // namespace

std::string xmlPropertyList(const PlistValue& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    appendXml(out, value);
    out += "\n</plist>\n";
    return out;
}

Bytes binaryPropertyList(const PlistValue& value) {
    const std::string xml = xmlPropertyList(value);
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    // root was set to null above, so it is still null if libplist could not parse the text.
    if (root == nullptr) {
        throw std::runtime_error("fixture: libplist cannot read " + xml);
    }
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    // Copied before libplist's buffer is freed, so the result owns its bytes.
    Bytes binary(out, out + length);
    plist_to_bin_free(out);
    plist_free(root);
    return binary;
}

FixtureTree::FixtureTree() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestrune-fixture-XXXXXX";
    // mkdtemp replaces the six X characters in place, which needs a writable string; afterwards
    // pattern holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail("create", pattern);
    }
    // The temporary folder may itself lie behind a link, as /tmp does on macOS. Resolving it lets
    // fixture paths equal those from code that resolves links.
    root_ = Paths::resolvingSymlinks(pattern);
}

FixtureTree::~FixtureTree() {
    try {
        Files::removeTree(root_);
    } catch (...) {
        // A fixture that cannot be removed must not end the test run.
    }
}

std::string FixtureTree::path(std::string_view relative) const {
    // An empty path means the root itself.
    return relative.empty() ? root_ : Paths::appending(root_, relative);
}

void FixtureTree::makeParents(const std::string& absolute) {
    Files::createDirectories(Paths::parent(absolute));
}

std::string FixtureTree::folder(std::string_view relative) {
    const std::string absolute = path(relative);
    Files::createDirectories(absolute);
    return absolute;
}

std::string FixtureTree::file(std::string_view relative, std::string_view contents) {
    const std::string absolute = path(relative);
    makeParents(absolute);
    // Truncates, so a second call for the same path replaces the contents.
    std::ofstream out(absolute, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A failed open also leaves the stream in a failed state, so this covers both opening and
    // writing.
    if (!out) {
        fail("write", absolute);
    }
    return absolute;
}

std::string FixtureTree::file(std::string_view relative, const Bytes& contents) {
    // The size is passed along, so zero bytes inside the contents are kept.
    return file(relative,
                std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::string FixtureTree::plist(std::string_view relative, const PlistValue& value,
                               PlistFormat format) {
    if (format == PlistFormat::binary) {
        return file(relative, binaryPropertyList(value));
    }
    return file(relative, xmlPropertyList(value));
}

std::string FixtureTree::bundle(std::string_view relative, const PlistValue::Dictionary& info,
                                PlistFormat format) {
    const std::string absolute = folder(relative);
    // For "Apps/One.app" this writes "Apps/One.app/Contents/Info.plist", creating Contents on the
    // way; the path returned is the bundle's, not the plist's.
    plist(std::string(relative) + "/Contents/Info.plist", info, format);
    return absolute;
}

std::string FixtureTree::symlink(std::string_view relative, const std::string& target) {
    const std::string absolute = path(relative);
    makeParents(absolute);
    // The target is stored as given and need not exist; a relative one is resolved from the link's
    // own folder, not from the root. An entry already at this path makes the call fail.
    if (::symlink(target.c_str(), absolute.c_str()) != 0) {
        fail("link", absolute);
    }
    return absolute;
}

std::string FixtureTree::fifo(std::string_view relative) {
    const std::string absolute = path(relative);
    makeParents(absolute);
    // Opening a FIFO to read normally blocks until a writer opens it, so code that opens it by
    // mistake can hang.
    if (::mkfifo(absolute.c_str(), 0600) != 0) {
        fail("make a FIFO at", absolute);
    }
    return absolute;
}

void FixtureTree::touch(std::string_view relative, double unixSeconds) {
    const std::string absolute = path(relative);
    // Rounds down rather than towards zero, because the nanoseconds must not be negative: -0.25
    // becomes -1 s plus 750000000 ns.
    const double whole = std::floor(unixSeconds);
    // The first entry is the access time, the second the modification time; both get the same
    // value.
    const timespec times[2] = {
        {static_cast<time_t>(whole), static_cast<long>((unixSeconds - whole) * 1e9)},
        {static_cast<time_t>(whole), static_cast<long>((unixSeconds - whole) * 1e9)},
    };
    // Unlike the methods that create entries, this needs the path to exist already.
    if (::utimensat(AT_FDCWD, absolute.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        fail("set the time of", absolute);
    }
}

} // namespace kestrune
