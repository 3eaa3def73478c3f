#pragma once

#include "core/platform/Files.h"

#include <QCoro/QCoroTask>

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

// The desktop's list of applications started at login. Bound to the main thread.
class LoginItems {
public:
    LoginItems() = default;
    virtual ~LoginItems() = default;
    LoginItems(const LoginItems&) = delete;
    LoginItems& operator=(const LoginItems&) = delete;

    // Reading the status never fails.
    virtual LoginItemStatus status() const = 0;
    // Throws Error when the system refuses; the message is shown to the user.
    virtual void registerItem() = 0;
    // The task throws Error when the system refuses.
    virtual QCoro::Task<> unregisterItem() = 0;
    // Shows the system's own list of login items, where it has one.
    virtual void openSystemSettings() = 0;
};

// An XDG autostart entry: a desktop file whose Exec runs this executable. The entry is ours when
// its Exec is exactly the one we write and it is not hidden; any other file at the path counts as
// not registered and is replaced by registering (an entry naming where the program was before it
// moved among them). Linux asks for no approval and has no settings pane to open.
class XdgAutostartLoginItems final : public LoginItems {
public:
    // `executable` absent: the status is notFound and registering fails. The Exec names it as
    // execFor does with the PATH of the process.
    XdgAutostartLoginItems(std::string entryPath, std::optional<std::string> executable,
                           FileSystem& files = FileSystem::real());

    // $XDG_CONFIG_HOME/autostart/<identifier>.desktop ($XDG_CONFIG_HOME when absolute, else
    // ~/.config).
    static std::string entryPathFor(std::string_view identifier);
    // The running executable (/proc/self/exe); absent when it cannot be read.
    static std::optional<std::string> runningExecutable();
    // The Exec value that runs `executable`: quoted and escaped as desktop files require.
    static std::string execValue(std::string_view executable);
    // The Exec value the entry gets: the program's name alone when `searchPath` (a PATH value)
    // finds `executable` itself under it, as for an installed program, so that the entry does not
    // hold on to where the program was when the switch was turned on; else execValue of the
    // absolute path.
    static std::string execFor(std::string_view executable, std::string_view searchPath);

    LoginItemStatus status() const override;
    void registerItem() override;
    QCoro::Task<> unregisterItem() override;
    void openSystemSettings() override {}

private:
    std::string entryPath_;
    std::optional<std::string> executable_;
    // The Exec value of our entry, when the executable is known.
    std::optional<std::string> exec_;
    FileSystem& files_;
};

} // namespace kestrune
