#include "app/platform/LoginItems.h"

#include "app/platform/BackgroundWork.h"

#include "core/platform/DesktopEntry.h"
#include "core/platform/Error.h"
#include "core/platform/Paths.h"
#include "core/platform/SearchPath.h"
#include "core/platform/Translate.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <unistd.h>

#include <QCoroFuture>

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

// The file an Exec's program names: an absolute path as it stands, a bare name as PATH finds
// it. A relative path would depend on the folder the session starts in: none.
std::optional<std::filesystem::path> programFile(std::string_view program,
                                                 std::string_view searchPath) {
    if (program.starts_with('/')) {
        return std::filesystem::path(program);
    }
    if (program.empty() || program.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return foundOnPath(program, searchPath);
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code failure;
    return std::filesystem::equivalent(a, b, failure) && !failure;
}

} // namespace

struct XdgAutostartLoginItems::Entry {
    std::string path;
    std::optional<std::string> executable;
    std::string searchPath;
    FileSystem& files;
    // One operation on the entry at a time: a reading that rewrites the entry must not meet a
    // removal.
    mutable std::mutex lock;

    // The Exec we write; only with an executable.
    std::string exec() const { return execFor(*executable, searchPath); }
    LoginItemStatus readStatus() const;
    void write() const;
    // Our entry written in this version's form, left as it is when that fails.
    void rewrite() const;
    void remove() const;
};

XdgAutostartLoginItems::XdgAutostartLoginItems(std::string entryPath,
                                               std::optional<std::string> executable,
                                               FileSystem& files,
                                               std::optional<std::string> searchPath) {
    if (!searchPath) {
        const char* path = std::getenv("PATH");
        searchPath = path ? path : "";
    }
    entry_ = std::make_shared<const Entry>(std::move(entryPath), std::move(executable),
                                           std::move(*searchPath), files);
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
    return executableFromLink(target.string());
}

std::string XdgAutostartLoginItems::executableFromLink(std::string_view target) {
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) {
        target.remove_suffix(deleted.size());
    }
    return std::string(target);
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

LoginItemStatus XdgAutostartLoginItems::Entry::readStatus() const {
    if (!executable) {
        return LoginItemStatus::notFound;
    }
    Bytes contents;
    try {
        contents = Files::readBounded(path, entryReadLimit, files);
    } catch (const FileError&) {
        return LoginItemStatus::notRegistered;
    }
    const std::string_view text(reinterpret_cast<const char*>(contents.data()), contents.size());
    const DesktopEntryKeys keys = readDesktopEntry(text);
    const DesktopEntryGroup group = readDesktopEntryGroup(text);
    const std::string* autostart = group.value("X-GNOME-Autostart-enabled");
    if (!keys.exec || keys.hidden || (autostart && *autostart == "false")) {
        return LoginItemStatus::notRegistered;
    }
    const std::string ours = exec();
    if (*keys.exec == ours) {
        // An earlier version wrote the entry without the TryExec that a bare name gets now.
        if (isPlainCommandName(ours) && group.value("TryExec") == nullptr) {
            rewrite();
        }
        return LoginItemStatus::enabled;
    }
    const std::vector<std::string> arguments = splitDesktopExec(*keys.exec);
    if (arguments.empty()) {
        return LoginItemStatus::notRegistered;
    }
    const std::optional<std::filesystem::path> program = programFile(arguments[0], searchPath);
    if (!program || !sameFile(*program, *executable)) {
        return LoginItemStatus::notRegistered;
    }
    // It starts this program. Named by a path while PATH finds it under its name alone, it is
    // given the name alone; arguments of someone's own are never dropped.
    if (arguments.size() == 1 && arguments[0].find('/') != std::string::npos &&
        ours.find('/') == std::string::npos) {
        rewrite();
    }
    return LoginItemStatus::enabled;
}

void XdgAutostartLoginItems::Entry::rewrite() const {
    try {
        write();
    } catch (const std::exception&) {
        // The entry still starts this program as it stands.
    }
}

void XdgAutostartLoginItems::Entry::write() const {
    if (!executable) {
        throw Error(translate("The location of Kestrune’s program file is unknown."));
    }
    if (hasControlCharacter(*executable)) {
        throw Error(translate("The location of Kestrune’s program file can’t be written to an "
                              "autostart entry."));
    }
    const std::string command = exec();
    std::string contents = "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Kestrune\n"
                           "Exec=" +
                           command + "\n";
    // A name PATH finds: once the package is removed the desktop skips the entry instead of
    // failing to start it at every login.
    if (isPlainCommandName(command)) {
        contents += "TryExec=" + command + "\n";
    }
    contents += "X-GNOME-Autostart-enabled=true\n";
    Files::createDirectories(Paths::parent(path), files);
    // A write killed earlier may have left its temporary file in the autostart folder.
    Files::removeTemporaryFiles(path, files);
    Files::writeAtomically(path, std::string_view(contents), files);
}

void XdgAutostartLoginItems::Entry::remove() const {
    try {
        files.unlink(path);
    } catch (const FileError& failure) {
        if (failure.code != ENOENT) {
            throw;
        }
    }
}

LoginItemStatus XdgAutostartLoginItems::readStatus() const {
    const std::lock_guard held(entry_->lock);
    return entry_->readStatus();
}

void XdgAutostartLoginItems::writeEntry() const {
    const std::lock_guard held(entry_->lock);
    entry_->write();
}

void XdgAutostartLoginItems::removeEntry() const {
    const std::lock_guard held(entry_->lock);
    entry_->remove();
}

// After each wait the tasks touch only what they hold themselves: the object may be gone.
QCoro::Task<LoginItemStatus> XdgAutostartLoginItems::status() {
    QFuture<LoginItemStatus> reading = BackgroundWork::run([entry = entry_] {
        const std::lock_guard held(entry->lock);
        return entry->readStatus();
    });
    const LoginItemStatus read = co_await reading;
    co_return read;
}

namespace {

// Runs one change of the entry on the background pool and throws its failure on the caller's
// thread: the work itself must not throw.
QCoro::Task<> changed(std::function<void()> change) {
    QFuture<std::optional<std::string>> changing =
        BackgroundWork::run([change = std::move(change)]() -> std::optional<std::string> {
            try {
                change();
            } catch (const std::exception& failure) {
                return std::string(failure.what());
            }
            return std::nullopt;
        });
    const std::optional<std::string> failure = co_await changing;
    if (failure) {
        throw Error(*failure);
    }
}

} // namespace

QCoro::Task<> XdgAutostartLoginItems::registerItem() {
    return changed([entry = entry_] {
        const std::lock_guard held(entry->lock);
        entry->write();
    });
}

QCoro::Task<> XdgAutostartLoginItems::unregisterItem() {
    return changed([entry = entry_] {
        const std::lock_guard held(entry->lock);
        entry->remove();
    });
}

} // namespace kestrune
