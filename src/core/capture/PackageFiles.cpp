#include "core/capture/PackageFiles.h"

#include "core/platform/BlankTrim.h"
#include "core/platform/Paths.h"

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
    const std::size_t space = text.find_last_of(" \t");
    return space == std::string_view::npos ? text : text.substr(space + 1);
}

std::string_view unquoted(std::string_view text) {
    text = trimmedBlanks(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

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
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ' ' || line.front() == '\t' || line.front() == '\r') {
            if (open && trimmedBlanks(line).empty() && !finish()) {
                return false;
            }
            continue; // a continuation line, or blank lines between stanzas
        }
        open = true;
        // Most lines are fields this reader skips: told apart by their first letter, without
        // looking for their colon.
        const auto field = [&](std::string_view wanted, std::string_view& target) {
            if (line.size() > wanted.size() && line[wanted.size()] == ':' &&
                sameField(line.substr(0, wanted.size()), wanted)) {
                target = trimmedBlanks(line.substr(wanted.size() + 1));
            }
        };
        switch (line.front() | 0x20) {
        case 'a':
            field("architecture", package.architecture);
            break;
        case 'm':
            field("multi-arch", package.multiArch);
            break;
        case 'p':
            field("package", package.name);
            break;
        case 's':
            field("status", package.status);
            break;
        case 'v':
            field("version", package.version);
            break;
        default:
            break;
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
