/*
 * Passes shell reports from the thread that receives them to a reader that may have to wait for
 * one. add stores a report and stops the registered sleeps; take looks for a match, sleeps if
 * there is none, and looks again after waking. One mutex guards the reports, flags, listener and
 * list of waits, and is not held while sleeping or calling the listener.
 */
#include "core/memory/ShellClipboardReports.h"

#include <algorithm>

namespace kestrune {

ShellClipboardReports::ShellClipboardReports(Clock& clock) : clock_(clock) {}

ShellClipboardReports& ShellClipboardReports::shared() {
    static ShellClipboardReports reports(systemClock());
    return reports;
}

void ShellClipboardReports::setShellPresent(bool present) {
    const std::lock_guard lock(mutex_);
    shellPresent_ = present;
}

bool ShellClipboardReports::shellPresent() const {
    const std::lock_guard lock(mutex_);
    return shellPresent_;
}

void ShellClipboardReports::setExtensionReporting(bool reporting) {
    std::function<void()> listener;
    {
        const std::lock_guard lock(mutex_);
        if (extensionReporting_ == reporting) {
            return;
        }
        extensionReporting_ = reporting;
        // Copied under the lock but called after it is released, since a listener that asks
        // extensionReporting() would otherwise lock the same mutex twice.
        listener = reportingListener_;
    }
    if (listener) {
        listener();
    }
}

bool ShellClipboardReports::extensionReporting() const {
    const std::lock_guard lock(mutex_);
    return extensionReporting_;
}

void ShellClipboardReports::setReportingListener(std::function<void()> listener) {
    const std::lock_guard lock(mutex_);
    reportingListener_ = std::move(listener);
}

void ShellClipboardReports::add(ShellClipboardReport report) {
    const std::lock_guard lock(mutex_);
    reports_.push_back({std::move(report), false});
    if (reports_.size() > maxReports) {
        // The oldest by the shell's stamp go first.
        const auto oldest = std::min_element(
            reports_.begin(), reports_.end(),
            [](const HeldShellReport& a, const HeldShellReport& b) {
                return a.report.monotonicMicroseconds < b.report.monotonicMicroseconds;
            });
        reports_.erase(oldest);
    }
    // Every registered reader is woken, as add does not check whom the report suits; one that
    // finds no match registers again.
    for (std::stop_source* wait : waits_) {
        wait->request_stop();
    }
    waits_.clear();
}

std::optional<ShellClipboardReport> ShellClipboardReports::take(std::int64_t seenMicroseconds,
                                                                std::stop_token stop) {
    // Taken once, so repeated wake-ups share one budget: an unsuitable report after 0.1 s leaves
    // 0.2 of the 0.3 s.
    const double start = clock_.continuousNow();
    constexpr double waitSeconds = double(ShellClipboardNaming::waitMicroseconds) / 1e6;
    while (true) {
        std::stop_source arrival;
        double left = 0;
        {
            std::unique_lock lock(mutex_);
            if (const auto found = ShellClipboardNaming::matching(reports_, seenMicroseconds)) {
                reports_[*found].used = true;
                return reports_[*found].report;
            }
            left = waitSeconds - (clock_.continuousNow() - start);
            if (!shellPresent_ || !(left > 0) || stop.stop_requested()) {
                return std::nullopt;
            }
            // Registered under the lock: a report added from now on ends the sleep.
            waits_.push_back(&arrival);
        }
        {
            // If stop was requested meanwhile, the callback runs at once on construction, so the
            // request is not missed.
            const std::stop_callback stopped(stop, [&arrival] { arrival.request_stop(); });
            clock_.sleep(left, arrival.get_token());
        }
        const std::lock_guard lock(mutex_);
        // arrival dies with this turn, so its address must leave the list first; after a wake by
        // add it is already gone.
        std::erase(waits_, &arrival);
    }
}

} // namespace kestrune
