#pragma once

#include "core/platform/Files.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Whether the application starts when the user logs in.
enum class LoginItemStatus {
    notRegistered,
    enabled,
    // The system still waits for the user's approval; never reported on Linux.
    requiresApproval,
    // The application cannot be registered: where it runs from is unknown.
    notFound,
};

// The desktop's list of applications started at login. Bound to the main thread; what touches
// files runs off it, so each operation is a task. A task may outlive the object that started it.
class LoginItems {
public:
    LoginItems() = default;
    virtual ~LoginItems() = default;
    LoginItems(const LoginItems&) = delete;
    LoginItems& operator=(const LoginItems&) = delete;

    // Reading the status never fails.
    virtual QCoro::Task<LoginItemStatus> status() = 0;
    // The task throws Error when the system refuses; the message is shown to the user.
    virtual QCoro::Task<> registerItem() = 0;
    // The task throws Error when the system refuses.
    virtual QCoro::Task<> unregisterItem() = 0;
};

// An XDG autostart entry: a desktop file whose Exec runs this executable. The entry is ours when
// it is not hidden or switched off and its program is this very file: the Exec we write, or any
// Exec whose program, found by its absolute path or on PATH, is the same file as the executable.
// Any other file at the path counts as not registered and is replaced by registering (an entry
// naming where the program was before it moved among them). Reading the status rewrites our
// entry, silently, when it names the program by a path while PATH finds this very file under
// the name alone, so that the entry keeps working once the program moves, and when an earlier
// version wrote it without the TryExec a bare name gets. Linux asks for no approval. The file work runs on the background pool, one operation at a time.
class XdgAutostartLoginItems final : public LoginItems {
public:
    // `executable` absent: the status is notFound and registering fails. The Exec names it as
    // execFor does with `searchPath`, by default the PATH of the process.
    XdgAutostartLoginItems(std::string entryPath, std::optional<std::string> executable,
                           FileSystem& files = FileSystem::real(),
                           std::optional<std::string> searchPath = std::nullopt);

    // $XDG_CONFIG_HOME/autostart/<identifier>.desktop ($XDG_CONFIG_HOME when absolute, else
    // ~/.config).
    static std::string entryPathFor(std::string_view identifier);
    // The running executable (/proc/self/exe); absent when it cannot be read.
    static std::optional<std::string> runningExecutable();
    // The executable a /proc/self/exe link names: its target, without the " (deleted)" the
    // kernel adds once the file was replaced (an upgrade installs the program anew at its place).
    static std::string executableFromLink(std::string_view target);
    // The Exec value that runs `executable`: quoted and escaped as desktop files require.
    static std::string execValue(std::string_view executable);
    // The Exec value the entry gets: the program's name alone when `searchPath` (a PATH value)
    // finds `executable` itself under it, as for an installed program, so that the entry does not
    // hold on to where the program was when the switch was turned on; else execValue of the
    // absolute path.
    static std::string execFor(std::string_view executable, std::string_view searchPath);

    QCoro::Task<LoginItemStatus> status() override;
    QCoro::Task<> registerItem() override;
    QCoro::Task<> unregisterItem() override;

    // The blocking work behind the tasks, for a worker thread (and tests that kill a write
    // half-way): each holds the entry's lock. readStatus() never fails; writeEntry() throws Error,
    // removeEntry() FileError.
    LoginItemStatus readStatus() const;
    void writeEntry() const;
    void removeEntry() const;

private:
    struct Entry;
    // Shared with the work under way.
    std::shared_ptr<const Entry> entry_;
};

} // namespace kestrune
