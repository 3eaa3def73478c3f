#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrune {

class Clock;
class Delays;
class NamedWiFiHistory;
struct SystemActivity;
class WiFiDetailsProvider;
class WiFiLinks;

// Records joining, leaving and switching Wi-Fi networks while the application runs. On each
// announcement of a link change or of a network name change it reads the link state of every
// Wi-Fi interface, feeds one observation to a NamedWiFiHistory, and two seconds after the last
// accepted change hands the settled wifiChanged record to its record callback.
//
// Bound to the main thread. Nothing is polled: readings happen only when the system announces a
// change. Announcements and waits that arrive after stop() find nothing to do.
class WiFiLinkMonitor : public QObject {
    Q_OBJECT

public:
    using Record = std::function<void(const SystemActivity&)>;

    // The services must outlive the monitor.
    WiFiLinkMonitor(WiFiLinks& links, Clock& clock, Delays& delays, QObject* parent = nullptr);
    ~WiFiLinkMonitor() override;

    // The source of contexts and of network name announcements; none at construction. Takes
    // effect at the next start.
    void setDetails(WiFiDetailsProvider* details) { details_ = details; }

    // Starts (or restarts) observation; the first reading is only a starting point. False when
    // link changes cannot be observed: the monitor is then stopped.
    bool start(Record record);
    // Ends observation and drops the record callback; safe when stopped.
    void stop();
    // Drops the pending wait and the history, then reads afresh: the next reading is a new
    // starting point. Only resets while stopped.
    void refreshLink();

    bool started() const { return started_; }

private:
    void observe();
    void resetHistory();
    void linksChanged(bool announcementsLost);
    QCoro::Task<> settleAfterDelay(std::uint64_t generation);

    WiFiLinks& links_;
    Clock& clock_;
    Delays& delays_;
    QPointer<WiFiDetailsProvider> details_;
    // The details whose announcements this start subscribed to.
    QPointer<WiFiDetailsProvider> watchedDetails_;
    // Behind a pointer: moc cannot parse the core headers it would need.
    std::unique_ptr<NamedWiFiHistory> history_;
    Record record_;
    bool started_ = false;
    // Raised to cancel the pending settle wait.
    std::uint64_t settleGeneration_ = 0;
    QMetaObject::Connection linksConnection_;
    QMetaObject::Connection namesConnection_;
};

} // namespace kestrune
