#include "app/platform/DesktopClipboard.h"

#include "app/platform/WaylandClipboard.h"
#include "app/platform/XcbClipboard.h"

#include <QByteArray>

namespace kestrune {

DesktopClipboard::DesktopClipboard(DesktopSession session,
                                   std::unique_ptr<WaylandClipboard> wayland,
                                   std::unique_ptr<Clipboard> x11, QObject* parent)
    : Clipboard(parent), session_(std::move(session)), wayland_(std::move(wayland)),
      x11_(std::move(x11)) {
    for (Clipboard* reader : {static_cast<Clipboard*>(wayland_.get()), x11_.get()}) {
        if (reader == nullptr) {
            continue;
        }
        connect(reader, &Clipboard::offered, this, [this, reader](const ClipboardOffer& offer) {
            if (reader == reading()) {
                emit offered(offer);
            }
        });
        connect(reader, &Clipboard::availabilityChanged, this, [this] {
            settle();
            emit availabilityChanged();
        });
    }
}

DesktopClipboard::~DesktopClipboard() = default;

std::unique_ptr<DesktopClipboard> DesktopClipboard::forThisSession() {
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray display = qgetenv("DISPLAY");
    DesktopSession session = DesktopSession::fromEnvironment(
        wayland.toStdString(), qgetenv("XDG_SESSION_TYPE").toStdString(), display.toStdString());
    std::unique_ptr<WaylandClipboard> waylandReader;
    if (session.waylandDisplay) {
        waylandReader = std::make_unique<WaylandClipboard>(wayland.toStdString());
    }
    std::unique_ptr<Clipboard> x11Reader;
    if (!display.isEmpty()) {
        x11Reader = std::make_unique<XcbClipboard>(display.toStdString());
    }
    return std::make_unique<DesktopClipboard>(std::move(session), std::move(waylandReader),
                                              std::move(x11Reader));
}

std::optional<DesktopSession> DesktopClipboard::session() const {
    return current();
}

DesktopSession DesktopClipboard::current() const {
    DesktopSession session = session_;
    if (wayland_) {
        session.globals = wayland_->globals();
        session.compositorEnded = wayland_->ended();
    }
    return session;
}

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
        return clipboardChannel(DesktopSession{}).unavailable;
    }
    return reader->unavailable();
}

std::optional<std::string> DesktopClipboard::withoutApplications() const {
    return clipboardChannel(current()).withoutApplications;
}

void DesktopClipboard::start() {
    running_ = true;
    settle();
}

void DesktopClipboard::stop() {
    running_ = false;
    if (started_ != nullptr) {
        started_->stop();
        started_ = nullptr;
    }
}

// Starts the reader of the session's channel in place of the one started before.
void DesktopClipboard::settle() {
    Clipboard* reader = running_ ? reading() : nullptr;
    if (reader != started_) {
        if (started_ != nullptr) {
            started_->stop();
        }
        started_ = reader;
        if (started_ != nullptr) {
            started_->start();
        }
    }
}

std::uint64_t DesktopClipboard::change() const {
    Clipboard* reader = reading();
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
