/*
 * Looks up the computer's name over a private bus on which a mock plays hostnamed. The pretty name
 * wins when there is one, then the host name passed in, then a fixed text.
 */
#include "app/platform/ComputerName.h"
#include "support/PrivateSessionBus.h"

#include <QCoroTask>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString hostname1 = QStringLiteral("org.freedesktop.hostname1");
const QString hostname1Path = QStringLiteral("/org/freedesktop/hostname1");

void startHostnamed(PrivateSessionBus& bus, const QString& prettyName) {
    bus.startMock(hostname1, hostname1Path, hostname1);
    QDBusMessage call = QDBusMessage::createMethodCall(hostname1, hostname1Path,
                                                       QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("AddProperty"));
    // AddProperty takes its value as a D-Bus variant, so the string is wrapped in QDBusVariant; a
    // bare string would go out with the wrong signature.
    call << hostname1 << QStringLiteral("PrettyHostname")
         << QVariant::fromValue(QDBusVariant(prettyName));
    const QDBusMessage reply = bus.connection().call(call);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

TEST(ComputerNameLookUpTest, ReadsThePrettyNameFromHostnamed) {
    PrivateSessionBus bus;
    startHostnamed(bus, QStringLiteral("Ada’s Laptop"));
    EXPECT_EQ(QCoro::waitFor(lookUpComputerName(bus.connection(), "ada-laptop")), "Ada’s Laptop");
}

TEST(ComputerNameLookUpTest, AnEmptyPrettyNameOrNoServiceGivesTheHostName) {
    PrivateSessionBus bus;
    // This has to run before the mock starts, while nothing owns the hostnamed name. The second
    // look-up finds the service but gets two empty names.
    EXPECT_EQ(QCoro::waitFor(lookUpComputerName(bus.connection(), "ada-laptop")), "ada-laptop");
    startHostnamed(bus, QString());
    EXPECT_EQ(QCoro::waitFor(lookUpComputerName(bus.connection(), "")), "This Computer");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing
