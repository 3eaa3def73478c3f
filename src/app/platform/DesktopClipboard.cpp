/*
 * Puts two clipboard readers behind one Clipboard and forwards to the one that the session's
 * channel names. What is known of the compositor can change while the program runs, so the choice
 * is worked out anew at each question instead of being stored. settle() brings the running readers
 * in line with it after start(), stop() and each availability change that a reader announces.
 */
#include "app/platform/DesktopClipboard.h"

#include "app/platform/WaylandClipboard.h"
#include "app/platform/XcbClipboard.h"
#include "core/memory/ShellClipboardReports.h"

#include <QByteArray>

namespace kestrune {

DesktopClipboard::DesktopClipboard(DesktopSession session,
                                   std::unique_ptr<WaylandClipboard> wayland,
                                   std::unique_ptr<XcbClipboard> x11, QObject* parent)
    : Clipboard(parent), session_(std::move(session)), x11_(std::move(x11)),
      wayland_(std::move(wayland)) {
    for (Clipboard* reader :
         {static_cast<Clipboard*>(wayland_.get()), static_cast<Clipboard*>(x11_.get())}) {
        if (reader == nullptr) {
            continue;
        }
        connect(reader, &Clipboard::offered, this, [this, reader](const ClipboardOffer& offer) {
            // Both readers stay connected for good, so the choice is checked for each offer: one
            // from a reader that is not, or no longer, the chosen one is dropped.
            if (reader == reading()) {
                emit offered(offer);
            }
        });
        connect(reader, &Clipboard::availabilityChanged, this, [this] {
            // Settled first, so that listeners who react to the signal find the right reader
            // already started.
            settle();
            emit availabilityChanged();
        });
    }
}

DesktopClipboard::~DesktopClipboard() {
    // The listener holds a bare pointer to this object and has to go before it does.
    if (namedByShell_) {
        ShellClipboardReports::shared().setReportingListener({});
    }
    // The Wayland reader, which goes first, may be waiting for the X11 reader's answer.
    if (watchingOwners_) {
        x11_->stop();
    }
}

std::unique_ptr<DesktopClipboard> DesktopClipboard::forThisSession() {
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray display = qgetenv("DISPLAY");
    DesktopSession session = DesktopSession::fromEnvironment(
        wayland.toStdString(), qgetenv("XDG_SESSION_TYPE").toStdString(), display.toStdString());
    std::unique_ptr<WaylandClipboard> waylandReader;
    if (session.waylandDisplay) {
        waylandReader = std::make_unique<WaylandClipboard>(wayland.toStdString());
    }
    std::unique_ptr<XcbClipboard> x11Reader;
    if (!display.isEmpty()) {
        x11Reader = std::make_unique<XcbClipboard>(display.toStdString());
        x11Reader->nameBridgedCopiesBy(&ShellClipboardReports::shared());
    }
    // Noted here because x11Reader is moved from, and therefore null, after the next statement.
    const bool namedByShell = x11Reader != nullptr;
    auto clipboard = std::make_unique<DesktopClipboard>(
        std::move(session), std::move(waylandReader), std::move(x11Reader));
    if (namedByShell) {
        clipboard->namedByShell_ = true;
        // Only the signal is needed, without settle(): the extension's state bears on
        // withoutApplications(), not on which reader is chosen.
        ShellClipboardReports::shared().setReportingListener(
            [reader = clipboard.get()] { emit reader->availabilityChanged(); });
    }
    return clipboard;
}

std::optional<DesktopSession> DesktopClipboard::session() const {
    return current();
}

DesktopSession DesktopClipboard::current() const {
    // Works on a copy: session_ keeps the facts from construction, and the Wayland reader's
    // present findings are laid over them.
    DesktopSession session = session_;
    if (wayland_) {
        session.globals = wayland_->globals();
        session.compositorEnded = wayland_->ended();
    }
    return session;
}

// Can be null even when the channel names a reader, since either one may not have been given to
// the constructor.
Clipboard* DesktopClipboard::reading() const {
    switch (clipboardChannel(current()).reader) {
    case ClipboardChannel::Reader::dataControl:
        return wayland_.get();
    case ClipboardChannel::Reader::x11:
        return x11_.get();
    case ClipboardChannel::Reader::none:
        break;
    }
    return nullptr;
}

std::optional<std::string> DesktopClipboard::unavailable() const {
    const ClipboardChannel channel = clipboardChannel(current());
    if (channel.unavailable) {
        return channel.unavailable;
    }
    Clipboard* reader = reading();
    if (reader == nullptr) {
        // The channel named a reader that this object does not have, so the reason given is the
        // one for an empty session.
        return clipboardChannel(DesktopSession{}).unavailable;
    }
    return reader->unavailable();
}

std::optional<std::string> DesktopClipboard::withoutApplications() const {
    const ClipboardChannel channel = clipboardChannel(current());
    // Through XWayland, the shell's extension names the copies the compositor passes on.
    if (namedByShell_ && channel.reader == ClipboardChannel::Reader::x11 &&
        ShellClipboardReports::shared().extensionReporting()) {
        return std::nullopt;
    }
    return channel.withoutApplications;
}

void DesktopClipboard::start() {
    running_ = true;
    settle();
}

void DesktopClipboard::stop() {
    running_ = false;
    settle();
}

// Starts the reader of the session's channel in place of the one started before, and, beside
// data-control, the X11 reader watching owners only.
void DesktopClipboard::settle() {
    // The target state: which reader should run, and whether the X11 reader should run beside it.
    // While stopped, both come out as none.
    Clipboard* reader = running_ ? reading() : nullptr;
    const bool watchOwners = reader != nullptr && reader == wayland_.get() && x11_ != nullptr;
    // Availability can change without changing the choice; running readers are then left alone
    // instead of being restarted.
    if (reader == started_ && watchOwners == watchingOwners_) {
        return;
    }
    // started_ is stopped rather than reading(), which may already name the other reader.
    if (started_ != nullptr) {
        started_->stop();
    }
    if (watchingOwners_) {
        x11_->stop();
        wayland_->nameCopiesByX11(nullptr);
    }
    started_ = reader;
    watchingOwners_ = watchOwners;
    // The X11 reader is stopped at this point in every case, so its mode changes only between
    // runs. When data-control gives way to X11, for example, both readers are stopped, the mode
    // goes from owners only to full reading, and the X11 reader starts again below as started_.
    if (x11_ != nullptr) {
        x11_->watchOwnersOnly(watchOwners);
    }
    if (watchOwners) {
        // The source of owners is linked and running before the Wayland reader starts, so that it
        // can be asked from the first copy on.
        wayland_->nameCopiesByX11(x11_.get());
        x11_->start();
    }
    if (started_ != nullptr) {
        started_->start();
    }
}

std::uint64_t DesktopClipboard::change() const {
    Clipboard* reader = reading();
    // Zero stands for no reader, here and in write().
    return reader != nullptr ? reader->change() : 0;
}

std::uint64_t DesktopClipboard::write(const std::vector<std::pair<std::string, Bytes>>& contents) {
    Clipboard* writer = reading();
    if (writer == nullptr) {
        // Without a reader, an X11 display still takes a copy through Qt.
        writer = x11_.get();
    }
    return writer != nullptr ? writer->write(contents) : 0;
}

} // namespace kestrune
