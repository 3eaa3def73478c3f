#pragma once

#include <QObject>

namespace kestrune {

// What the desktop announces about the computer and the application: sleep and wake, the user's
// login session becoming the active one again or giving way to another, the screen locking and
// unlocking, and the application coming to the front. Lives on
// the main thread and emits its signals there.
//
// willSleep() holds the sleep back until every slot connected to it directly has returned, so
// what such a slot writes is on disk before the computer sleeps. Work a slot queues for later is
// not waited for.
class SystemEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void willSleep();
    void didWake();
    void sessionBecameActive();
    void sessionResignedActive();
    void screenLocked();
    void screenUnlocked();
    void applicationBecameActive();
};

} // namespace kestrune
