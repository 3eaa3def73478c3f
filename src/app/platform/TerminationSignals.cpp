#include "app/platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestrune {

namespace {

// The write end of the pipe, read by the handler; -1 while no object exists.
volatile std::sig_atomic_t signalPipe = -1;

void handleTermination(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
    errno = saved;
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// SIGHUP (the terminal or the session that started the program went away) quits as SIGTERM does,
// unless it was ignored when the program started (nohup): then it stays ignored.
bool hangUpIgnored() {
    struct sigaction current {};
    return sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void installAll(void (*handler)(int), bool withHangUp) {
    install(SIGTERM, handler);
    install(SIGINT, handler);
    if (withHangUp) {
        install(SIGHUP, handler);
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without a pipe the default handlers stay: the process ends at once, unsaved writes lost
        // only as before.
        return;
    }
    signalPipe = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    hangUp_ = !hangUpIgnored();
    installAll(&handleTermination, hangUp_);
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[0] < 0) {
        return;
    }
    installAll(SIG_DFL, hangUp_);
    signalPipe = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::drain() {
    char bytes[64];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    emit requested();
}

} // namespace kestrune
