#include "core/memory/ApplicationUnit.h"

#include "core/platform/Text.h"

#include <algorithm>

namespace kestrune::ApplicationUnit {

namespace {

// systemd's unit-name escaping: "\xNN" stands for one byte.
std::optional<std::string> unescaped(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result.push_back(text[i]);
            continue;
        }
        if (i + 3 >= text.size() || text[i + 1] != 'x') {
            return std::nullopt;
        }
        const std::string hex(text.substr(i + 2, 2));
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        result.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        i += 3;
    }
    return result;
}

} // namespace

std::optional<std::string> applicationID(std::string_view unit) {
    constexpr std::string_view prefix = "app-";
    if (unit.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::string_view name = unit.substr(prefix.size());
    if (name.ends_with(".scope")) {
        name.remove_suffix(6);
        // The random part after the last "-" is required for a scope.
        const std::size_t dash = name.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == name.size()) {
            return std::nullopt;
        }
        name = name.substr(0, dash);
    } else if (name.ends_with(".service")) {
        name.remove_suffix(8);
        const std::size_t at = name.find('@');
        if (at != std::string_view::npos) {
            name = name.substr(0, at);
        }
    } else {
        return std::nullopt;
    }
    // Escaped dashes are inside the ID; a plain one ends the launcher's name.
    const std::size_t dash = name.find('-');
    if (dash != std::string_view::npos) {
        name = name.substr(dash + 1);
    }
    if (name.empty() || name.find('-') != std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<std::string> id = unescaped(name);
    if (!id || id->empty() || id->find('/') != std::string::npos) {
        return std::nullopt;
    }
    return id;
}

std::optional<std::string> applicationIDOfCgroup(std::string_view cgroup) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start < cgroup.size()) {
        std::size_t end = cgroup.find_first_of("/\n", start);
        if (end == std::string_view::npos) {
            end = cgroup.size();
        }
        if (auto id = applicationID(cgroup.substr(start, end - start))) {
            found = std::move(id);
        }
        start = end + 1;
    }
    return found;
}

std::vector<std::string> windowClassNames(std::string_view wmClass) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (int part = 0; part < 2 && start < wmClass.size(); ++part) {
        std::size_t end = wmClass.find('\0', start);
        if (end == std::string_view::npos) {
            end = wmClass.size();
        }
        const std::string_view name = wmClass.substr(start, end - start);
        if (!name.empty() && Text::isValidUtf8(name) &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}

std::optional<std::string> desktopFileID(std::string_view property) {
    property = property.substr(0, property.find('\0'));
    if (const std::size_t slash = property.rfind('/'); slash != std::string_view::npos) {
        property.remove_prefix(slash + 1);
    }
    constexpr std::string_view suffix = ".desktop";
    if (property.ends_with(suffix)) {
        property.remove_suffix(suffix.size());
    }
    if (property.empty() || !Text::isValidUtf8(property)) {
        return std::nullopt;
    }
    return std::string(property);
}

} // namespace kestrune::ApplicationUnit
