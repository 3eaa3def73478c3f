#pragma once

#include "core/memory/ShellClipboardReport.h"
#include "core/platform/Clock.h"

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrune {

// The newest reports of the desktop shell on the clipboard's owner, for the X11 reader to name
// the copies the compositor passes on. Reports come on the main thread (the bus); the reader asks
// on its own thread and may wait there for a report still on its way. Any thread.
class ShellClipboardReports {
public:
    // Enough for a burst of copies; older ones are past any copy's time anyway.
    static constexpr std::size_t maxReports = 32;

    // `clock` measures the reader's waits.
    explicit ShellClipboardReports(Clock& clock);

    // The process's reports, which the bus object fills and the X11 reader reads.
    static ShellClipboardReports& shared();

    // Whether a shell that may report is on the bus: only then does the reader wait for a report.
    void setShellPresent(bool present);
    bool shellPresent() const;
    // Whether the shell's extension is on and reporting (it keeps its top-bar item registered):
    // then the copies the compositor passes on are named, and no text may say otherwise.
    void setExtensionReporting(bool reporting);
    bool extensionReporting() const;
    // Called after each change of extensionReporting(), on the thread that changed it; one
    // listener, none when empty.
    void setReportingListener(std::function<void()> listener);

    // Keeps a report, and wakes a reader waiting for one.
    void add(ShellClipboardReport report);

    // The report that decides a copy the reader saw at `seenMicroseconds` (CLOCK_MONOTONIC),
    // taken so that no other copy takes it. When none has come yet and a shell is present, waits
    // on the calling thread for one, at most the matching's wait; nothing when none came in that
    // time, or once `stop` is requested.
    std::optional<ShellClipboardReport> take(std::int64_t seenMicroseconds, std::stop_token stop);

private:
    Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<HeldShellReport> reports_;
    bool shellPresent_ = false;
    bool extensionReporting_ = false;
    std::function<void()> reportingListener_;
    // The waits of readers, each ended by the next report.
    std::vector<std::stop_source*> waits_;
};

} // namespace kestrune
