#pragma once

#include "core/memory/ClipboardOffer.h"
#include "core/platform/Bytes.h"
#include "core/platform/DesktopSession.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// The desktop's clipboard as the memory history reads it: only the clipboard selection, never
// the primary selection of highlighted text. A reader watches it off the main thread, notes who
// copied each new content when the copy is announced, fetches the content within the offer's
// limits, and delivers it on the main thread with offered(). Writes go to the clipboard on the
// main thread.
class Clipboard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Why clipboard history cannot run on this desktop; absent when it can.
    virtual std::optional<std::string> unavailable() const = 0;
    // Why copies are recorded without the application that made them; absent when they are not.
    virtual std::optional<std::string> withoutApplications() const { return std::nullopt; }
    // The session this clipboard belongs to, as far as it is known now; absent when the reader
    // does not know it.
    virtual std::optional<DesktopSession> session() const { return std::nullopt; }
    // Starts and stops watching; nothing is offered while stopped.
    virtual void start() = 0;
    virtual void stop() = 0;
    // The number of the newest change seen; an offer with a smaller number is out of date.
    virtual std::uint64_t change() const = 0;
    // Puts contents on the clipboard, in order, each as (MIME type, bytes); returns the number of
    // the change this write makes, so its own offer can be told apart.
    virtual std::uint64_t write(const std::vector<std::pair<std::string, Bytes>>& contents) = 0;

signals:
    // A new content of the clipboard; the ClipboardOffer lives until the slot returns.
    void offered(const kestrune::ClipboardOffer& offer);
    // unavailable() or withoutApplications() changed, found out after the construction.
    void availabilityChanged();
};

} // namespace kestrune
