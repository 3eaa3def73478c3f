#include "core/capture/PackageFiles.h"

#include "core/platform/BlankTrim.h"
#include "core/platform/Paths.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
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

// Finds the line feeds of a text in order, 64 bytes at a time: a status file's lines are short, and
// looking for each one's end separately costs more than reading the file.
class LineEnds {
public:
    explicit LineEnds(std::string_view text) : text_(text), mask_(feedsAt(0)) {}

    // The position of the first line feed at or after `from`, or the text's size. `from` never
    // decreases from one call to the next.
    std::size_t next(std::size_t from) {
        if (from >= text_.size()) {
            return text_.size();
        }
        if (from - block_ >= blockSize) {
            block_ = from - from % blockSize;
            mask_ = feedsAt(block_);
        }
        std::uint64_t pending = mask_ & (~std::uint64_t{0} << (from - block_));
        while (pending == 0) {
            block_ += blockSize;
            if (block_ >= text_.size()) {
                return text_.size();
            }
            mask_ = feedsAt(block_);
            pending = mask_;
        }
        return block_ + static_cast<std::size_t>(std::countr_zero(pending));
    }

private:
    static constexpr std::size_t blockSize = 64;

    std::uint64_t feedsAt(std::size_t start) const {
        const std::size_t count = std::min(blockSize, text_.size() - start);
        return count == blockSize ? lineFeeds(text_.data() + start)
                                  : lineFeeds(text_.data() + start, count);
    }

    std::string_view text_;
    std::size_t block_ = 0;
    std::uint64_t mask_;
};

// The fields of a stanza this reader keeps, lower case.
constexpr std::pair<std::string_view, std::string_view DpkgPackage::*> wantedFields[] = {
    {"architecture", &DpkgPackage::architecture},
    {"multi-arch", &DpkgPackage::multiArch},
    {"package", &DpkgPackage::name},
    {"status", &DpkgPackage::status},
    {"version", &DpkgPackage::version},
};

// Most lines are fields this reader skips: told apart by their first letter, without looking for
// their colon. One more than the position in wantedFields of the field a line beginning with the
// character can be, or 0.
constexpr auto wantedFieldOf = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t i = 0; i < std::size(wantedFields); ++i) {
        const auto first = static_cast<unsigned char>(wantedFields[i].first.front());
        table[first] = table[first - 'a' + 'A'] = static_cast<std::uint8_t>(i + 1);
    }
    return table;
}();

} // namespace

bool DpkgPackage::installed() const {
    const std::string_view state = lastWord(status);
    return state == "installed" || state == "triggers-awaited" || state == "triggers-pending";
}

bool readDpkgStatus(std::string_view text, FunctionRef<bool(const DpkgPackage&)> each) {
    DpkgPackage package;
    bool open = false;
    const auto finish = [&] {
        const bool named = !package.name.empty();
        const DpkgPackage done = package;
        package = {};
        open = false;
        return !named || each(done);
    };
    LineEnds ends(text);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = ends.next(at);
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (line.empty() || line.front() == ' ' || line.front() == '\t' || line.front() == '\r') {
            if (open && trimmedBlanks(line).empty() && !finish()) {
                return false;
            }
            continue; // a continuation line, or blank lines between stanzas
        }
        open = true;
        const std::uint8_t wanted = wantedFieldOf[static_cast<unsigned char>(line.front())];
        if (wanted == 0) {
            continue;
        }
        const auto& [name, target] = wantedFields[wanted - 1];
        if (line.size() > name.size() && line[name.size()] == ':' &&
            sameField(line.substr(0, name.size()), name)) {
            package.*target = trimmedBlanks(line.substr(name.size() + 1));
        }
    }
    return !open || finish();
}

std::optional<std::string> metainfoRelease(std::string_view xml) {
    for (std::size_t at = xml.find("<release"); at != std::string_view::npos;
         at = xml.find("<release", at + 1)) {
        const std::size_t after = at + 8;
        if (after >= xml.size() ||
            (xml[after] != ' ' && xml[after] != '\t' && xml[after] != '\n' && xml[after] != '\r')) {
            continue; // "<releases>"
        }
        const std::size_t close = xml.find('>', after);
        const std::string_view tag = xml.substr(
            after, close == std::string_view::npos ? std::string_view::npos : close - after);
        for (std::size_t key = tag.find("version"); key != std::string_view::npos;
             key = tag.find("version", key + 1)) {
            if (key > 0 && tag[key - 1] != ' ' && tag[key - 1] != '\t' && tag[key - 1] != '\n') {
                continue;
            }
            std::string_view rest = trimmedBlanks(tag.substr(key + 7));
            if (!rest.starts_with('=')) {
                continue;
            }
            rest = trimmedBlanks(rest.substr(1));
            if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) {
                continue;
            }
            const std::size_t end = rest.find(rest.front(), 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            return std::string(rest.substr(1, end - 1));
        }
        return std::nullopt;
    }
    return std::nullopt;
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

} // namespace kestrune::PackageFiles
