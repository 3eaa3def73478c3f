#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QtCore/qtestsupport_core.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

// A Wayland compositor of the test's own, headless, in a runtime folder of its own, with its
// clients. Compositors refuse to run as root: as root, the compositor and every client run as
// the unprivileged account 65534 (setpriv), whose runtime folder it is.
class HeadlessCompositor {
public:
    enum class Kind {
        // sway: data-control and the toplevel list, as on wlroots compositors.
        sway,
        // sway with XWayland: an X11 display beside, whose copies sway passes on to Wayland.
        swayWithXWayland,
        // weston: neither, as on desktops that give background programs no clipboard.
        weston,
    };

    explicit HeadlessCompositor(Kind kind);
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    // Why the compositor could not start; empty once it runs.
    const std::string& failure() const { return failure_; }
    // The path of its socket, for a client of this process.
    std::string socket() const;
    // Its XWayland display (":1"); empty without XWayland.
    std::string x11Display() const { return x11Display_.toStdString(); }

    // Runs a client to its end with `input` on its standard input; its standard output.
    QByteArray run(const QStringList& command, const QByteArray& input = {});
    // Starts a client that stays (a window); it ends with the compositor.
    void launch(const QStringList& command);
    // Ends the compositor, as when the session's compositor quits or crashes.
    void end();

private:
    static constexpr uid_t unprivileged = 65534;
    static bool asRoot() { return ::geteuid() == 0; }

    void start(Kind kind);
    QProcessEnvironment environment() const;
    void prepare(QProcess& process, const QStringList& command) const;

    std::string runtime_;
    QString display_;
    QString x11Display_;
    QProcess compositor_;
    std::vector<std::unique_ptr<QProcess>> clients_;
    std::string failure_;
};

inline HeadlessCompositor::HeadlessCompositor(Kind kind) {
    char folder[] = "/tmp/kestrune-wayland-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        failure_ = "no runtime folder";
        return;
    }
    runtime_ = folder;
    // A runtime folder is its user's alone.
    if (asRoot() && ::chown(folder, unprivileged, unprivileged) != 0) {
        failure_ = "the runtime folder cannot be given to the unprivileged account";
        return;
    }
    ::chmod(folder, 0700);
    start(kind);
}

inline HeadlessCompositor::~HeadlessCompositor() {
    end();
    for (auto& client : clients_) {
        client->kill();
        client->waitForFinished();
    }
    if (!runtime_.empty()) {
        QDir(QString::fromStdString(runtime_)).removeRecursively();
    }
}

inline QProcessEnvironment HeadlessCompositor::environment() const {
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    environment.insert("HOME", QString::fromStdString(runtime_));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
    environment.insert("LANG", "C.UTF-8");
    environment.insert("WLR_BACKENDS", "headless");
    environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    environment.insert("WLR_RENDERER", "pixman");
    if (!display_.isEmpty()) {
        environment.insert("WAYLAND_DISPLAY", display_);
    }
    if (!x11Display_.isEmpty()) {
        environment.insert("DISPLAY", x11Display_);
    }
    return environment;
}

inline void HeadlessCompositor::prepare(QProcess& process, const QStringList& command) const {
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(QString::fromStdString(runtime_));
    if (asRoot()) {
        process.setProgram("setpriv");
        process.setArguments(QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} +
                             command);
    } else {
        process.setProgram(command.front());
        process.setArguments(command.mid(1));
    }
}

inline void HeadlessCompositor::start(Kind kind) {
    const bool sway = kind != Kind::weston;
    const QString program = sway ? "sway" : "weston";
    QStringList needed = {program};
    if (kind == Kind::swayWithXWayland) {
        needed.append({"Xwayland", "xhost"});
    }
    for (const QString& executable : needed) {
        if (QStandardPaths::findExecutable(executable).isEmpty()) {
            failure_ = executable.toStdString() + " is not installed";
            return;
        }
    }
    const QString folder = QString::fromStdString(runtime_);
    // The compositor says it is ready by naming its display in a file, moved into place whole.
    const QString ready = folder + "/ready";
    QStringList command;
    if (sway) {
        const QString config = folder + "/config";
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        // With XWayland, sway names its X11 display in $DISPLAY before it runs anything.
        file.write(kind == Kind::swayWithXWayland ? "xwayland enable\n" : "xwayland disable\n");
        file.write(
            "exec sh -c 'echo \"$WAYLAND_DISPLAY $DISPLAY\" > \"$XDG_RUNTIME_DIR/ready.new\" "
            "&& mv \"$XDG_RUNTIME_DIR/ready.new\" \"$XDG_RUNTIME_DIR/ready\"'\n");
        file.close();
        ::chmod(config.toLocal8Bit().constData(), 0644);
        command = {"sway", "--config", config};
    } else {
        command = {"weston", "--backend=headless-backend.so", "--socket=wayland-weston",
                   "--idle-time=0", "--no-config"};
    }
    prepare(compositor_, command);
    compositor_.setProcessChannelMode(QProcess::MergedChannels);
    compositor_.start();
    const QString weston = folder + "/wayland-weston";
    // The deadline only ends a run that would otherwise hang.
    const bool started = QTest::qWaitFor(
        [&] {
            return compositor_.state() == QProcess::NotRunning ||
                   (sway ? QFile::exists(ready)
                         : QFile::exists(weston + ".lock") && QFile::exists(weston));
        },
        120'000);
    if (!started || compositor_.state() == QProcess::NotRunning) {
        failure_ = program.toStdString() + " did not start: " +
                   compositor_.readAll().right(2000).toStdString();
        return;
    }
    if (sway) {
        QFile file(ready);
        file.open(QIODevice::ReadOnly);
        const QStringList displays =
            QString::fromUtf8(file.readAll()).split(' ', Qt::SkipEmptyParts);
        display_ = displays.value(0).trimmed();
        x11Display_ = kind == Kind::swayWithXWayland ? displays.value(1).trimmed() : QString();
    } else {
        display_ = "wayland-weston";
    }
    if (kind == Kind::swayWithXWayland) {
        if (x11Display_.isEmpty()) {
            failure_ = "sway named no XWayland display";
            return;
        }
        // XWayland lets only its own user's programs connect: as root, the reader of this
        // process is let in as a program of the session's user would be.
        if (asRoot() && !run({"xhost", "+si:localuser:root"}).contains("being added")) {
            failure_ = "XWayland did not let root in";
        }
    }
}

inline std::string HeadlessCompositor::socket() const {
    return runtime_ + "/" + display_.toStdString();
}

inline QByteArray HeadlessCompositor::run(const QStringList& command, const QByteArray& input) {
    QProcess process;
    prepare(process, command);
    process.start();
    process.write(input);
    process.closeWriteChannel();
    // The deadline only ends a test that would otherwise hang.
    process.waitForFinished(120'000);
    return process.readAllStandardOutput();
}

inline void HeadlessCompositor::launch(const QStringList& command) {
    auto process = std::make_unique<QProcess>();
    prepare(*process, command);
    process->start();
    clients_.push_back(std::move(process));
}

inline void HeadlessCompositor::end() {
    if (compositor_.state() != QProcess::NotRunning) {
        compositor_.terminate();
        compositor_.waitForFinished(120'000);
    }
}

} // namespace kestrune
