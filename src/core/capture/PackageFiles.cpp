#include "core/capture/PackageFiles.h"

#include "core/platform/BlankTrim.h"
#include "core/platform/Paths.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrune::PackageFiles {

namespace {

constexpr std::size_t metainfoByteLimit = 1024 * 1024;

bool sameField(std::string_view name, std::string_view field) {
    if (name.size() != field.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != field[i]) {
            return false;
        }
    }
    return true;
}

std::string_view lastWord(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] != ' ' && text[start - 1] != '\t') {
        --start;
    }
    return text.substr(start);
}

std::string_view unquoted(std::string_view text) {
    text = trimmedBlanks(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// Bit i is set where bytes[i] is a line feed; count is at most 64.
std::uint64_t lineFeeds(const char* bytes, std::size_t count) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) {
        mask |= std::uint64_t{bytes[i] == '\n'} << i;
    }
    return mask;
}

// The same for 64 readable bytes, sixteen at a time where the processor can.
std::uint64_t lineFeeds(const char* bytes) {
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        mask |= std::uint64_t{static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feed)))}
                << (16 * i);
    }
    return mask;
#else
    return lineFeeds(bytes, 64);
#endif
}

constexpr std::size_t blockSize = 64;

// The line feeds among the 64 bytes of text from `start` (fewer at its end), as bits.
std::uint64_t feedsAt(std::string_view text, std::size_t start) {
    const std::size_t count = std::min(blockSize, text.size() - start);
    return count == blockSize ? lineFeeds(text.data() + start)
                              : lineFeeds(text.data() + start, count);
}

// The fields of a stanza this reader keeps, lower case.
constexpr std::pair<std::string_view, std::string_view DpkgPackage::*> wantedFields[] = {
    {"architecture", &DpkgPackage::architecture},
    {"multi-arch", &DpkgPackage::multiArch},
    {"package", &DpkgPackage::name},
    {"status", &DpkgPackage::status},
    {"version", &DpkgPackage::version},
};

// What a line can be, told by its first character: most lines are fields this reader skips,
// passed over without looking at more than that. A wanted field is one more than its position
// in wantedFields.
constexpr std::uint8_t skippedField = 0;
constexpr std::uint8_t blankStart = 0xFF; // an empty line, a continuation line or one of blanks
constexpr auto lineKinds = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t i = 0; i < std::size(wantedFields); ++i) {
        const auto first = static_cast<unsigned char>(wantedFields[i].first.front());
        table[first] = table[first - 'a' + 'A'] = static_cast<std::uint8_t>(i + 1);
    }
    for (const unsigned char blank : {'\n', ' ', '\t', '\r'}) {
        table[blank] = blankStart;
    }
    return table;
}();

} // namespace

bool DpkgPackage::filesOnDisk() const {
    const std::string_view state = lastWord(status);
    // Compared at a length known when compiling, without a call for each of 100,000 packages.
    const auto is = [&]<std::size_t size>(const char(&word)[size]) {
        return state.size() == size - 1 && std::memcmp(state.data(), word, size - 1) == 0;
    };
    return is("installed") || is("triggers-awaited") || is("triggers-pending") ||
           is("half-configured") || is("unpacked");
}

std::string_view DpkgPackage::listArchitecture() const {
    return multiArch == "same" ? architecture : std::string_view();
}

bool sameDpkgPackage(const DpkgPackage& a, const DpkgPackage& b) {
    return a.name == b.name && a.listArchitecture() == b.listArchitecture();
}

bool readDpkgStatus(std::string_view text, FunctionRef<bool(const DpkgPackage&)> each) {
    DpkgPackage package;
    // A field other than the skipped ones was read since the last stanza ended.
    bool open = false;
    const auto finish = [&] {
        const bool named = !package.name.empty();
        const DpkgPackage done = package;
        package = {};
        open = false;
        return !named || each(done);
    };
    // Reads a line that is not a skipped field; false when `each` stopped the reading.
    const auto read = [&](std::size_t start, std::size_t end, std::uint8_t kind) {
        const std::string_view line = text.substr(start, end - start);
        if (kind == blankStart) {
            // A continuation line, or one that ends the stanza (blank lines between stanzas too).
            return !open || !trimmedBlanks(line).empty() || finish();
        }
        open = true;
        const auto& [name, target] = wantedFields[kind - 1];
        if (line.size() > name.size() && line[name.size()] == ':' &&
            sameField(line.substr(0, name.size()), name)) {
            package.*target = trimmedBlanks(line.substr(name.size() + 1));
        }
        return true;
    };
    const auto kindAt = [&](std::size_t start) {
        return start < text.size() ? lineKinds[static_cast<unsigned char>(text[start])]
                                   : skippedField;
    };
    // Each line feed ends a line; only lines that can matter are looked at beyond their first
    // character.
    std::size_t start = 0;
    std::uint8_t kind = kindAt(start);
    for (std::size_t block = 0; block < text.size(); block += blockSize) {
        for (std::uint64_t feeds = feedsAt(text, block); feeds != 0; feeds &= feeds - 1) {
            const std::size_t end = block + static_cast<std::size_t>(std::countr_zero(feeds));
            if (kind != skippedField && !read(start, end, kind)) {
                return false;
            }
            start = end + 1;
            kind = kindAt(start);
        }
    }
    if (kind != skippedField && !read(start, text.size(), kind)) {
        return false;
    }
    return !open || finish();
}

std::string dpkgFileList(std::string_view info, const DpkgPackage& package) {
    std::string list;
    // The longest it can be: no reallocation while it is made.
    list.reserve(info.size() + package.name.size() + package.architecture.size() + 7);
    ((list += info) += '/') += package.name;
    if (const std::string_view architecture = package.listArchitecture(); !architecture.empty()) {
        (list += ':') += architecture;
    }
    list += ".list";
    return list;
}

std::optional<std::optional<std::string>> metainfoReleaseIn(const std::string& share,
                                                            std::string_view id, FileSystem& fs) {
    for (const char* candidate : {"metainfo/%.metainfo.xml", "metainfo/%.appdata.xml",
                                  "appdata/%.appdata.xml", "appdata/%.metainfo.xml"}) {
        std::string relative(candidate);
        relative.replace(relative.find('%'), 1, id);
        Bytes xml;
        try {
            xml = Files::readBounded(Paths::appending(share, relative), metainfoByteLimit, fs);
        } catch (const std::exception&) {
            continue;
        }
        return metainfoRelease({reinterpret_cast<const char*>(xml.data()), xml.size()});
    }
    return std::nullopt;
}

std::optional<std::string> snapYamlVersion(std::string_view yaml) {
    while (!yaml.empty()) {
        const std::size_t end = yaml.find('\n');
        const std::string_view line = yaml.substr(0, end);
        yaml.remove_prefix(end == std::string_view::npos ? yaml.size() : end + 1);
        if (line.starts_with("version:")) {
            return std::string(unquoted(line.substr(8)));
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> snapValueRevision(std::string_view value) {
    constexpr std::string_view unmounted = "revision ";
    if (value.starts_with(unmounted)) {
        value.remove_prefix(unmounted.size());
        return value.empty() ? std::nullopt : std::optional(value);
    }
    if (!value.ends_with(')')) {
        return std::nullopt;
    }
    const std::size_t open = value.rfind('(');
    if (open == std::string_view::npos || (open > 0 && value[open - 1] != ' ') ||
        open + 2 >= value.size()) {
        return std::nullopt;
    }
    return value.substr(open + 1, value.size() - open - 2);
}

} // namespace kestrune::PackageFiles
