#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrune {

// A D-Bus session bus of the test's own (dbus-daemon on a socket in a temporary folder, with no
// service activation), and python3-dbusmock services on it. Backends under test get connection();
// the machine's buses are never touched. Everything is stopped when the object goes.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const QString config = folder_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                  "</busconfig>")
                       .arg(folder_.path())
                       .toUtf8());
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000)) {
            ADD_FAILURE() << "dbus-daemon did not start";
            return;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        connectionName_ = QStringLiteral("kestrune-test-bus-%1").arg(daemon_.processId());
    }

    ~PrivateSessionBus() {
        stopMocks();
        QDBusConnection::disconnectFromBus(connectionName_);
        QDBusConnection::disconnectFromBus(connectionName_ + QStringLiteral("-second"));
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QDBusConnection connection() const {
        return QDBusConnection::connectToBus(address_, connectionName_);
    }
    // The bus's address, for a further connection of a test's own.
    QString address() const { return address_; }
    // A connection of its own on the same bus, as a second process would have.
    QDBusConnection secondConnection() const {
        return QDBusConnection::connectToBus(address_, connectionName_ + QStringLiteral("-second"));
    }

    // Starts a dbusmock service owning `name` with one object; returns once the name is on the
    // bus. Methods are added with addMethod.
    void startMock(const QString& name, const QString& path, const QString& interface) {
        startDbusmock({name, path, interface});
        waitForName(name);
    }

    // Starts one of dbusmock's templates (for a system service too: it is put on this bus), and
    // returns once `name`, the name the template owns, is on the bus. `parameters`: the
    // template's, as JSON.
    void startTemplate(const QString& templateName, const QString& name,
                       const QString& parameters = {}) {
        QStringList arguments{QStringLiteral("--template"), templateName};
        if (!parameters.isEmpty()) {
            arguments << QStringLiteral("--parameters") << parameters;
        }
        startDbusmock(arguments);
        waitForName(name);
    }

    // Ends every dbusmock service started so far, as daemons that exit would.
    void stopMocks() {
        for (auto& mock : mocks_) {
            mock->terminate();
            mock->waitForFinished();
        }
        mocks_.clear();
    }

    // Adds a method to a mock object; `code` is Python run on each call (its `ret` is the reply).
    void addMethod(const QString& name, const QString& path, const QString& interface,
                   const QString& method, const QString& inSignature, const QString& outSignature,
                   const QString& code = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            name, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        call << interface << method << inSignature << outSignature << code;
        const QDBusMessage reply = connection().call(call);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // The arguments of every call of `method` the mock object received, oldest first.
    std::vector<QVariantList> methodCalls(const QString& name, const QString& path,
                                          const QString& method) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(name, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                           QStringLiteral("GetMethodCalls"));
        call << method;
        const QDBusMessage reply = connection().call(call);
        std::vector<QVariantList> calls;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return calls;
        }
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong timestamp = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> timestamp;
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant argument;
                list >> argument;
                arguments.push_back(argument.variant());
            }
            list.endArray();
            list.endStructure();
            calls.push_back(arguments);
        }
        list.endArray();
        return calls;
    }

private:
    void startDbusmock(const QStringList& arguments) {
        auto mock = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        mock->setProcessEnvironment(environment);
        mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The system's interpreter, where the Debian package puts dbusmock.
        mock->start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                QStringLiteral("--session")} +
                        arguments);
        mocks_.push_back(std::move(mock));
    }

    void waitForName(const QString& name) {
        QDBusConnection bus = connection();
        QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop,
                         &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(20000);
        if (!bus.interface()->isServiceRegistered(name)) {
            loop.exec();
        }
        ASSERT_TRUE(bus.interface()->isServiceRegistered(name))
            << name.toStdString() << " did not appear on the private bus";
    }

    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString connectionName_;
    std::vector<std::unique_ptr<QProcess>> mocks_;
};

} // namespace kestrune
