#include "app/platform/LoginItems.h"

#include "core/platform/DesktopEntry.h"
#include "core/platform/Error.h"
#include "core/platform/Paths.h"
#include "core/platform/SearchPath.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace kestrune {

namespace {

// A desktop file is small; anything larger is not one we wrote.
constexpr std::size_t entryReadLimit = 64 * 1024;

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// A name the Exec line can hold bare, without quoting or escapes.
bool isPlainCommandName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-' &&
            c != '+') {
            return false;
        }
    }
    return true;
}

// The file a shell runs for `name`: the first executable file named so in a folder of
// `searchPath`.
std::optional<std::filesystem::path> foundOnPath(std::string_view name,
                                                 std::string_view searchPath) {
    for (const std::string& folder : searchPathFolders(searchPath)) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code failure;
        if (std::filesystem::is_regular_file(candidate, failure) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

XdgAutostartLoginItems::XdgAutostartLoginItems(std::string entryPath,
                                               std::optional<std::string> executable,
                                               FileSystem& files)
    : entryPath_(std::move(entryPath)), executable_(std::move(executable)), files_(files) {
    if (executable_) {
        const char* searchPath = std::getenv("PATH");
        exec_ = execFor(*executable_, searchPath ? searchPath : "");
    }
}

std::string XdgAutostartLoginItems::entryPathFor(std::string_view identifier) {
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    const std::string configHome = configured && configured[0] == '/'
                                       ? std::string(configured)
                                       : Paths::appending(Paths::home(), ".config");
    return Paths::appending(Paths::appending(configHome, "autostart"),
                            std::string(identifier) + ".desktop");
}

std::optional<std::string> XdgAutostartLoginItems::runningExecutable() {
    std::error_code failure;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure || target.empty()) {
        return std::nullopt;
    }
    return target.string();
}

std::string XdgAutostartLoginItems::execValue(std::string_view executable) {
    // The command line quotes the path; the desktop file's own escaping then doubles every
    // backslash that quoting produced.
    std::string quoted = "\"";
    for (const char c : executable) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string XdgAutostartLoginItems::execFor(std::string_view executable,
                                            std::string_view searchPath) {
    const std::string name = Paths::lastComponent(executable);
    if (isPlainCommandName(name)) {
        if (const auto found = foundOnPath(name, searchPath)) {
            std::error_code failure;
            if (std::filesystem::equivalent(*found, std::filesystem::path(executable), failure)) {
                return name;
            }
        }
    }
    return execValue(executable);
}

LoginItemStatus XdgAutostartLoginItems::status() const {
    if (!executable_) {
        return LoginItemStatus::notFound;
    }
    Bytes contents;
    try {
        contents = Files::readBounded(entryPath_, entryReadLimit, files_);
    } catch (const FileError&) {
        return LoginItemStatus::notRegistered;
    }
    const DesktopEntryKeys keys = readDesktopEntry(
        std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
    if (keys.exec == exec_ && !keys.hidden) {
        return LoginItemStatus::enabled;
    }
    return LoginItemStatus::notRegistered;
}

void XdgAutostartLoginItems::registerItem() {
    if (!executable_) {
        throw Error("The location of Kestrune’s program file is unknown.");
    }
    if (hasControlCharacter(*executable_)) {
        throw Error("The location of Kestrune’s program file can’t be written to an autostart "
                    "entry.");
    }
    const std::string contents = "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Kestrune\n"
                                 "Exec=" +
                                 *exec_ +
                                 "\n"
                                 "X-GNOME-Autostart-enabled=true\n";
    Files::createDirectories(Paths::parent(entryPath_), files_);
    // A write killed earlier may have left its temporary file in the autostart folder.
    Files::removeTemporaryFiles(entryPath_, files_);
    Files::writeAtomically(entryPath_, std::string_view(contents), files_);
}

QCoro::Task<> XdgAutostartLoginItems::unregisterItem() {
    try {
        files_.unlink(entryPath_);
    } catch (const FileError& failure) {
        if (failure.code != ENOENT) {
            throw;
        }
    }
    co_return;
}

} // namespace kestrune
