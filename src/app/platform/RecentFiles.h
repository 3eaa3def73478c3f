#pragma once

#include "core/memory/RecentFileScan.h"

#include <QObject>

#include <atomic>
#include <functional>

namespace kestrune {

// The files the user recently used and what arrived in Downloads, as the desktop records them:
// the file collector's index. Signals come on the main thread.
class RecentFiles : public QObject {
    Q_OBJECT

public:
    // Reads the current matches; may block. It owns everything it reads and ends early, with
    // what it has, once the flag is set.
    using Reader = std::function<RecentFileMatches(const std::atomic<bool>& stop)>;

    using QObject::QObject;

    // Starts watching for changes that concern `query`; changed() follows once for the
    // first reading. False when nothing can be watched.
    virtual bool start(const RecentFileQuery& query) = 0;
    virtual void stop() = 0;
    // The reading of the query last started, to run off the main thread.
    virtual Reader reader() const = 0;

signals:
    // The first reading is due, or the sources changed (coalesced).
    void changed();
};

} // namespace kestrune
