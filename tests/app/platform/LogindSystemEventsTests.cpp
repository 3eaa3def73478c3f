/*
 * Plays logind's part on a private bus with a dbusmock template and checks what LogindSystemEvents
 * announces and when it holds its sleep inhibitor. The fixture steers the mock with blocking calls
 * over the same connection that it hands to the object under test, and Announcements counts the
 * signals that come out. As signals need a running event loop, the tests poll those counters with
 * qWaitFor instead of reading them at once. Sessions and extra mock methods are set up before the
 * object is built, so that its first lookup finds them.
 */
#include "app/platform/LogindSystemEvents.h"

#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// The limit of a wait, not its length: qWaitFor returns as soon as its condition holds, so only a
// failing test spends the ten seconds.
constexpr int waitMilliseconds = 10000;

struct Inhibitor {
    QString what;
    QString who;
    QString mode;
};

// Counts the announcements of one SystemEvents.
struct Announcements {
    // The lambdas write to the counters through this object's address, so it has to stay where it
    // was built for as long as the events may emit.
    explicit Announcements(SystemEvents& events) {
        QObject::connect(&events, &SystemEvents::willSleep, [this] { ++willSleep; });
        QObject::connect(&events, &SystemEvents::didWake, [this] { ++didWake; });
        QObject::connect(&events, &SystemEvents::sessionBecameActive, [this] { ++session; });
        QObject::connect(&events, &SystemEvents::applicationBecameActive,
                         [this] { ++application; });
    }
    int willSleep = 0;
    int didWake = 0;
    int session = 0;
    int application = 0;
};

class LogindSystemEventsTest : public ::testing::Test {
protected:
    void startLogind() { bus.startTemplate(QStringLiteral("logind"), logind); }

    // Uses the fixture's own connection, so that the signals for the object and the replies to
    // call() arrive in one order, which settle() depends on.
    std::unique_ptr<LogindSystemEvents> events() {
        return std::make_unique<LogindSystemEvents>(bus.connection());
    }

    // Blocks until the reply is in. An error reply is recorded as a non-fatal failure and returned
    // all the same, so callers must cope with a reply that has no arguments.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(logind, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.connection().call(message);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    // The mock sends PrepareForSleep with one boolean: true before the sleep, false after it. The
    // explicit QVariant around the inner list keeps it a single fourth argument, the list of the
    // signal's own arguments.
    void prepareForSleep(bool sleeping) {
        call(managerPath, mockInterface, QStringLiteral("EmitSignal"),
             {managerInterface, QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
              QVariant(QVariantList{sleeping})});
    }

    // Asks logind's side for the locks it knows, independently of what holdsSleepInhibitor()
    // claims. An error reply gives an empty list.
    std::vector<Inhibitor> inhibitors() {
        const QDBusMessage reply =
            call(managerPath, managerInterface, QStringLiteral("ListInhibitors"));
        std::vector<Inhibitor> found;
        if (reply.arguments().isEmpty()) {
            return found;
        }
        // An array of structures arrives undecoded and has to be taken apart by hand. The variable
        // must be const: on a non-const QDBusArgument, beginStructure() picks the overload that
        // writes.
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Inhibitor inhibitor;
            QString why;
            uint uid = 0;
            uint pid = 0;
            list.beginStructure();
            // The fields must be read in their order on the wire and with matching types, so why,
            // uid and pid are extracted too, although nothing uses them.
            list >> inhibitor.what >> inhibitor.who >> why >> inhibitor.mode >> uid >> pid;
            list.endStructure();
            found.push_back(inhibitor);
        }
        list.endArray();
        return found;
    }

    // Gives the new session's object path, which setActive() and the faked lookups need, or an
    // empty string if the call failed.
    QString addSession(const QString& id, bool active) {
        const QDBusMessage reply =
            call(managerPath, mockInterface, QStringLiteral("AddSession"),
                 {id, QStringLiteral("seat0"), 1000u, QStringLiteral("someone"), active});
        return reply.arguments().value(0).toString();
    }

    // The third argument of Set is a D-Bus variant, hence the QDBusVariant: a bare bool would go
    // out with another signature.
    void setActive(const QString& sessionPath, bool active) {
        call(sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {sessionInterface, QStringLiteral("Active"),
              QVariant::fromValue(QDBusVariant(active))});
    }

    // The session is followed once logind has answered the lookup, which the test cannot see:
    // turn the session inactive and active until an activation comes through.
    void activateUntilFollowed(const QString& sessionPath, const Announcements& announced) {
        // Each round makes one inactive-to-active change and gives it 50 ms to be announced.
        // Rounds that fall before the session is followed go uncounted, and the next round tries
        // again.
        const bool followed = QTest::qWaitFor(
            [&] {
                setActive(sessionPath, false);
                setActive(sessionPath, true);
                return QTest::qWaitFor([&] { return announced.session > 0; }, 50);
            },
            waitMilliseconds);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(followed) << "the session's activation never came through";
        // Counts what the last round still had under way, so that the caller can take its baseline
        // right after this returns.
        settle();
    }

    // Delivers every signal logind sent before now: they come ahead of the answer to a call.
    void settle() {
        // The blocking call brings the signals in but leaves them queued for this thread;
        // processEvents() then runs the handlers.
        call(managerPath, managerInterface, QStringLiteral("ListInhibitors"));
        QCoreApplication::processEvents();
    }

    // Belongs to the fixture, so each test gets a new one, and it outlives the events object local
    // to the test body.
    PrivateSessionBus bus;
};

TEST_F(LogindSystemEventsTest, HoldsADelayInhibitorForSleepWhileAwake) {
    startLogind();
    const auto systemEvents = events();

    ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitors().size() == 1; }, waitMilliseconds));
    const Inhibitor inhibitor = inhibitors().at(0);
    EXPECT_EQ(inhibitor.what, QStringLiteral("sleep"));
    EXPECT_EQ(inhibitor.mode, QStringLiteral("delay"));
    EXPECT_EQ(inhibitor.who, QStringLiteral("Kestrune"));
}

TEST_F(LogindSystemEventsTest,
       LetsTheSleepGoOnlyAfterTheWillSleepHandlersRanAndHoldsItAgainAfterWake) {
    startLogind();
    const auto systemEvents = events();
    const Announcements announced(*systemEvents);
    // Waits for the object's own view first. Once it says that it holds the lock, logind must
    // already list it, so the next check needs no wait.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return systemEvents->holdsSleepInhibitor(); }, waitMilliseconds));
    ASSERT_EQ(inhibitors().size(), 1u);
    bool heldDuringHandler = false;
    // Samples the lock from inside the signal. True here and false after the emission shows that
    // the release comes after the handlers and not before them.
    QObject::connect(systemEvents.get(), &SystemEvents::willSleep,
                     [&] { heldDuringHandler = systemEvents->holdsSleepInhibitor(); });

    prepareForSleep(true);

    ASSERT_TRUE(QTest::qWaitFor([&] { return announced.willSleep == 1; }, waitMilliseconds));
    EXPECT_TRUE(heldDuringHandler);
    EXPECT_FALSE(systemEvents->holdsSleepInhibitor());
    // Polled, because logind may drop its entry a little later than the object lets go of its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inhibitors().empty(); }, waitMilliseconds));
    EXPECT_EQ(announced.didWake, 0);

    prepareForSleep(false);

    ASSERT_TRUE(QTest::qWaitFor([&] { return announced.didWake == 1; }, waitMilliseconds));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return systemEvents->holdsSleepInhibitor(); }, waitMilliseconds));
    EXPECT_EQ(inhibitors().size(), 1u);
    EXPECT_EQ(announced.willSleep, 1);
}

TEST_F(LogindSystemEventsTest, AnnouncesThisProcessSessionTurningActive) {
    startLogind();
    const QString session = addSession(QStringLiteral("c7"), false);
    // The mock method takes a uint and returns an object path; its body is Python that assigns the
    // reply to ret. It has to exist before events() builds the object that looks the session up.
    bus.addMethod(logind, managerPath, managerInterface, QStringLiteral("GetSessionByPID"),
                  QStringLiteral("u"), QStringLiteral("o"),
                  QStringLiteral("ret = '%1'").arg(session));
    const auto systemEvents = events();
    const Announcements announced(*systemEvents);

    activateUntilFollowed(session, announced);
    // The helper may have caused more than one announcement, so the check is relative: from 1,
    // say, the off and on below must lead to exactly 2, as turning inactive is not announced.
    const int before = announced.session;
    setActive(session, false);
    setActive(session, true);

    EXPECT_TRUE(QTest::qWaitFor([&] { return announced.session == before + 1; }, waitMilliseconds));
    const auto lookups = bus.methodCalls(logind, managerPath, QStringLiteral("GetSessionByPID"));
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].at(0).toLongLong(), QCoreApplication::applicationPid());
    // The counters only go up, so a sum of zero means that each of them is zero.
    EXPECT_EQ(announced.willSleep + announced.didWake + announced.application, 0);
}

TEST_F(LogindSystemEventsTest, AWakeReadsTheSessionAgainAndAnnouncesAMissedLock) {
    startLogind();
    const QString session = addSession(QStringLiteral("c8"), false);
    bus.addMethod(logind, managerPath, managerInterface, QStringLiteral("GetSessionByPID"),
                  QStringLiteral("u"), QStringLiteral("o"),
                  QStringLiteral("ret = '%1'").arg(session));
    // Locks the session without announcing it, as a lock during the sleep may go unseen.
    bus.addMethod(logind, session, sessionInterface, QStringLiteral("LockSilently"), {}, {},
                  QStringLiteral("self.props['%1']['LockedHint'] = True").arg(sessionInterface));
    const auto systemEvents = events();
    const Announcements announced(*systemEvents);
    int locks = 0;
    int unlocks = 0;
    QObject::connect(systemEvents.get(), &SystemEvents::screenLocked, [&] { ++locks; });
    QObject::connect(systemEvents.get(), &SystemEvents::screenUnlocked, [&] { ++unlocks; });
    activateUntilFollowed(session, announced);
    const int sessions = announced.session;

    prepareForSleep(true);
    // Has to fall between the two sleep signals. No change signal tells of this lock, so only a
    // fresh read of the session upon the wake can find it.
    call(session, sessionInterface, QStringLiteral("LockSilently"));
    prepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return locks == 1; }, waitMilliseconds));
    // What did not change is not announced again.
    settle();
    EXPECT_EQ(unlocks, 0);
    EXPECT_EQ(announced.session, sessions);
}

TEST_F(LogindSystemEventsTest, OutsideASessionFollowsTheAutoSession) {
    // The template knows no GetSessionByPID: the lookup fails as it does outside a session.
    startLogind();
    const QString session = addSession(QStringLiteral("auto"), false);
    const auto systemEvents = events();
    const Announcements announced(*systemEvents);

    activateUntilFollowed(session, announced);

    // With the lookup by process failed, the object must ask exactly once for the session by the
    // name "auto".
    const auto lookups = bus.methodCalls(logind, managerPath, QStringLiteral("GetSession"));
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].at(0).toString(), QStringLiteral("auto"));
}

TEST_F(LogindSystemEventsTest, WithoutLogindOnlyTheApplicationsActivationComes) {
    const auto systemEvents = events();
    const Announcements announced(*systemEvents);

    // Emitted by hand, as no window changes state here. Inactive goes first, and the expected
    // count of 1 shows that only the active state is announced.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();

    EXPECT_EQ(announced.application, 1);
    EXPECT_EQ(announced.willSleep + announced.didWake + announced.session, 0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
