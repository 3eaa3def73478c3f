#include "app/platform/SystemdApplicationLaunches.h"

#include "app/platform/BackgroundWork.h"
#include "core/memory/ApplicationUnit.h"
#include "core/platform/DesktopEntry.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/SearchPath.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include <cstdlib>

namespace kestrune {

namespace {

const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
constexpr int callTimeoutMilliseconds = 5000;

bool isAppUnit(const QString& name) {
    return name.startsWith(QStringLiteral("app-")) &&
           (name.endsWith(QStringLiteral(".scope")) || name.endsWith(QStringLiteral(".service")));
}

// The bus answers that no user manager runs: none is known, or, where the bus would start one
// on demand (Debian's session bus), starting it failed.
bool meansNoManager(const QString& error) {
    return error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error.startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn."));
}

} // namespace

LaunchedApplication SystemdApplicationLaunches::describe(const std::string& id,
                                                         const std::vector<std::string>& folders) {
    LaunchedApplication application;
    application.id = id;
    for (const std::string& folder : folders) {
        const std::string path = Paths::appending(folder, id + ".desktop");
        try {
            const Bytes contents = Files::readFile(path);
            const DesktopEntryKeys keys = readDesktopEntry(
                std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
            application.path = path;
            application.name = keys.name;
            application.regular = keys.type == "Application" && !keys.noDisplay && !keys.hidden;
            application.categories = keys.categories;
            return application;
        } catch (const std::exception&) {
            continue;
        }
    }
    return application;
}

SystemdApplicationLaunches::SystemdApplicationLaunches(QDBusConnection bus,
                                                       std::vector<std::string> applicationFolders,
                                                       QObject* parent)
    : ApplicationLaunches(parent), bus_(std::move(bus)),
      folders_(applicationFolders.empty() ? xdgApplicationFolders()
                                          : std::move(applicationFolders)) {
    missing_ = !bus_.isConnected();
    // The signal hooks are matched to the slots' parameter types by name, and a type is known by
    // name only once registered: without this the first connection in a process fails.
    qRegisterMetaType<QDBusObjectPath>();
}

SystemdApplicationLaunches::~SystemdApplicationLaunches() = default;

std::vector<std::string> SystemdApplicationLaunches::xdgApplicationFolders() {
    std::vector<std::string> folders = {Paths::appending(Paths::dataHome(), "applications")};
    const char* configured = std::getenv("XDG_DATA_DIRS");
    const std::string_view dirs =
        configured && configured[0] != '\0' ? configured : "/usr/local/share:/usr/share";
    for (const std::string& dir : searchPathFolders(dirs)) {
        folders.push_back(Paths::appending(dir, "applications"));
    }
    return folders;
}

std::optional<std::string> SystemdApplicationLaunches::unavailable() const {
    if (!missing_) {
        return std::nullopt;
    }
    return translate(
        "Application launches can’t be recorded: this session has no systemd user manager.");
}

void SystemdApplicationLaunches::start() {
    if (watching_ || missing_) {
        return;
    }
    watching_ = true;
    ++generation_;
    known_.clear();
    bus_.connect(systemdService, managerPath, managerInterface, QStringLiteral("UnitNew"), this,
                 SLOT(unitNew(QString, QDBusObjectPath)));
    bus_.connect(systemdService, managerPath, managerInterface, QStringLiteral("UnitRemoved"), this,
                 SLOT(unitRemoved(QString, QDBusObjectPath)));
    bus_.asyncCall(QDBusMessage::createMethodCall(systemdService, managerPath, managerInterface,
                                                  QStringLiteral("Subscribe")),
                   callTimeoutMilliseconds);
    listBaseline();
}

void SystemdApplicationLaunches::stop() {
    if (!watching_) {
        return;
    }
    watching_ = false;
    ++generation_;
    known_.clear();
    bus_.disconnect(systemdService, managerPath, managerInterface, QStringLiteral("UnitNew"), this,
                    SLOT(unitNew(QString, QDBusObjectPath)));
    bus_.disconnect(systemdService, managerPath, managerInterface, QStringLiteral("UnitRemoved"),
                    this, SLOT(unitRemoved(QString, QDBusObjectPath)));
}

void SystemdApplicationLaunches::listBaseline() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        systemdService, managerPath, managerInterface, QStringLiteral("ListUnitsByPatterns"));
    call << QStringList{}
         << QStringList{QStringLiteral("app-*.scope"), QStringLiteral("app-*.service")};
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation = generation_](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                if (generation != generation_) {
                    return;
                }
                const QDBusMessage message = reply->reply();
                if (message.type() != QDBusMessage::ReplyMessage) {
                    if (meansNoManager(message.errorName())) {
                        missing_ = true;
                        emit availabilityChanged();
                    }
                    emit baselineRead();
                    return;
                }
                // a(ssssssouso): the name comes first in each unit.
                const QDBusArgument units = message.arguments().value(0).value<QDBusArgument>();
                units.beginArray();
                while (!units.atEnd()) {
                    QString name, description, load, active, sub, following, jobType;
                    QDBusObjectPath path, jobPath;
                    uint jobID = 0;
                    units.beginStructure();
                    units >> name >> description >> load >> active >> sub >> following >> path >>
                        jobID >> jobType >> jobPath;
                    units.endStructure();
                    known_.insert(name.toStdString());
                }
                units.endArray();
                emit baselineRead();
            });
}

void SystemdApplicationLaunches::unitNew(const QString& name, const QDBusObjectPath& path) {
    if (!watching_ || !isAppUnit(name) || known_.contains(name.toStdString())) {
        return;
    }
    confirmLaunch(name, path.path());
}

void SystemdApplicationLaunches::confirmLaunch(const QString& name, const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        systemdService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << unitInterface << QStringLiteral("ActiveState");
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, name, generation = generation_](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                const QDBusPendingReply<QDBusVariant> state = *reply;
                if (generation != generation_ || !state.isValid()) {
                    return;
                }
                const QString active = state.value().variant().toString();
                if (active != QStringLiteral("active") && active != QStringLiteral("activating")) {
                    return;
                }
                if (!known_.insert(name.toStdString()).second) {
                    return;
                }
                announce(name.toStdString(), true);
            });
}

void SystemdApplicationLaunches::unitRemoved(const QString& name, const QDBusObjectPath&) {
    if (!watching_ || known_.erase(name.toStdString()) == 0) {
        return;
    }
    announce(name.toStdString(), false);
}

void SystemdApplicationLaunches::announce(const std::string& unit, bool launched) {
    const std::optional<std::string> id = ApplicationUnit::applicationID(unit);
    if (!id) {
        return;
    }
    // The desktop entry is a file: read it on the background pool.
    QFuture<LaunchedApplication> reading =
        BackgroundWork::run([id = *id, folders = folders_] { return describe(id, folders); });
    QCoro::Task<> following = [](QPointer<SystemdApplicationLaunches> self,
                                 QFuture<LaunchedApplication> reading, std::uint64_t generation,
                                 bool launched) -> QCoro::Task<> {
        const LaunchedApplication application = co_await reading;
        if (!self || generation != self->generation_) {
            co_return;
        }
        if (launched) {
            emit self->launched(application);
        } else {
            emit self->quit(application);
        }
    }(QPointer<SystemdApplicationLaunches>(this), std::move(reading), generation_, launched);
}

} // namespace kestrune
