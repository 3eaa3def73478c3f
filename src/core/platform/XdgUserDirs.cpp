/*
 * Finds the user's folders by scanning the text of user-dirs.dirs line by line, once per wanted
 * name, and falls back to fixed names under home. documentFolders reads the file once and hands
 * the same text to folder for each name; downloadFolder takes the last of its results, so the
 * order of the name table matters. A file that cannot be read leaves the text empty, which leads
 * to the fallbacks.
 */
#include "core/platform/XdgUserDirs.h"

#include "core/platform/BlankTrim.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"

#include <cstdlib>

namespace kestrune::XdgUserDirs {

namespace {

constexpr std::size_t maxFileBytes = 64 * 1024;

} // namespace

std::optional<std::string> folder(std::string_view contents, std::string_view name,
                                  const std::string& home) {
    const std::string key = "XDG_" + std::string(name) + "_DIR";
    std::optional<std::string> found;
    // The scan does not stop at a match: a later valid line for the same name replaces an earlier
    // one, while a malformed later line leaves the earlier result standing.
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        const std::string_view line = trimmedBlanks(contents.substr(0, end));
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        // After the key only blanks may come before '=', so XDG_DOWNLOAD_DIRS=… does not pass for
        // XDG_DOWNLOAD_DIR.
        if (!line.starts_with(key) || trimmedBlanks(line.substr(key.size())).rfind('=', 0) != 0) {
            continue;
        }
        std::string_view value = trimmedBlanks(trimmedBlanks(line.substr(key.size())).substr(1));
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
            continue;
        }
        value = value.substr(1, value.size() - 2);
        std::string path;
        if (value.starts_with("$HOME")) {
            const std::string_view rest = value.substr(5);
            // Only "$HOME" alone or "$HOME/…" counts; "$HOMEwork" is a different variable name and
            // the line is skipped.
            if (!rest.empty() && rest.front() != '/') {
                continue;
            }
            path = home + std::string(rest);
        } else if (value.starts_with('/')) {
            path = std::string(value);
        } else {
            continue;
        }
        // Backslash escapes keep the next character.
        std::string unescaped;
        for (std::size_t index = 0; index < path.size(); ++index) {
            if (path[index] == '\\' && index + 1 < path.size()) {
                ++index;
            }
            unescaped.push_back(path[index]);
        }
        found = Paths::standardized(unescaped);
    }
    // Tested after the loop, so the last valid line alone decides whether the folder counts as
    // turned off.
    if (found && *found == Paths::standardized(home)) {
        return std::nullopt;
    }
    return found;
}

std::vector<std::string> documentFolders(const std::string& home, const std::string& configHome) {
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"DOCUMENTS", "Documents"}, {"DESKTOP", "Desktop"}, {"DOWNLOAD", "Downloads"}};
    std::string text;
    try {
        const Bytes contents =
            Files::readBounded(Paths::appending(configHome, "user-dirs.dirs"), maxFileBytes);
        text.assign(reinterpret_cast<const char*>(contents.data()), contents.size());
    } catch (const std::exception&) {
    }
    std::vector<std::string> folders;
    for (const auto& [name, fallback] : names) {
        folders.push_back(folder(text, name, home).value_or(Paths::appending(home, fallback)));
    }
    return folders;
}

std::string downloadFolder(const std::string& home, const std::string& configHome) {
    return documentFolders(home, configHome).back();
}

std::string configHome(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return config != nullptr && config[0] == '/' ? Paths::standardized(config)
                                                 : Paths::appending(home, ".config");
}

} // namespace kestrune::XdgUserDirs
