#pragma once

#include <QObject>

class QSocketNotifier;

namespace kestrune {

// Turns SIGTERM, SIGINT and SIGHUP into the signal requested() on the main thread: the handler
// only writes a byte into a pipe, and a socket notifier reads it in the event loop. A SIGHUP the
// process was started ignoring (nohup) stays ignored. One object per process; it restores the
// default handlers when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void requested();

private:
    void drain();

    int pipe_[2] = {-1, -1};
    bool hangUp_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kestrune
