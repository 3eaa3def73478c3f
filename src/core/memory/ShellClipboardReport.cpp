/*
 * Decides which shell report belongs to a clipboard copy and turns it into application names.
 * matching picks a report by its stamp and used mark; focusNames gathers the focused window's
 * names, sourceNames narrows them to copies whose source they can name, and inFront merges them
 * into what X11 saw. The functions keep no state, so marking a report as used is left to the
 * caller.
 */
#include "core/memory/ShellClipboardReport.h"

#include <algorithm>
#include <ctime>

namespace kestrune::ShellClipboardNaming {

namespace {

// Keeps the order of insertion, which matters because focusNames takes the first name as the ID.
void addOnce(std::vector<std::string>& names, const std::optional<std::string>& name) {
    if (name && !name->empty() && name->size() <= maxNameBytes &&
        std::find(names.begin(), names.end(), *name) == names.end()) {
        names.push_back(*name);
    }
}

} // namespace

std::int64_t monotonicMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

std::optional<std::size_t> matching(const std::vector<HeldShellReport>& reports,
                                    std::int64_t seenMicroseconds) {
    // For a copy seen at 5,000,000, before takes stamps from 3,000,000 to 5,000,000 and after
    // those up to 5,300,000. With 4,200,000 and 4,900,000 present, the second wins; on equal
    // stamps before takes the later index and after the earlier.
    std::optional<std::size_t> before;
    std::optional<std::size_t> after;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const std::int64_t at = reports[i].report.monotonicMicroseconds;
        if (at <= seenMicroseconds && at >= seenMicroseconds - maxAgeMicroseconds) {
            if (!before || at >= reports[*before].report.monotonicMicroseconds) {
                before = i;
            }
        } else if (at > seenMicroseconds && at <= seenMicroseconds + waitMicroseconds) {
            if (!after || at < reports[*after].report.monotonicMicroseconds) {
                after = i;
            }
        }
    }
    // A used report before the copy was an earlier copy's: this one's is still on its way.
    if (before && !reports[*before].used) {
        return before;
    }
    if (after && !reports[*after].used) {
        return after;
    }
    return std::nullopt;
}

ApplicationNames focusNames(const ShellClipboardReport& report) {
    std::vector<std::string> entries;
    if (!report.focusAppId.starts_with("window:")) {
        addOnce(entries, ApplicationUnit::desktopFileID(report.focusAppId));
    }
    addOnce(entries, ApplicationUnit::gtkApplicationID(report.gtkApplicationId));
    // A Wayland app_id is the desktop entry's ID by convention; an X11 class is not.
    if (!report.focusIsX11) {
        addOnce(entries, ApplicationUnit::desktopFileID(report.wmClass));
    }
    std::vector<std::string> all = entries;
    // Added last and only to all, so an X11 class becomes the ID only when nothing else is known,
    // and entry then stays false.
    if (report.focusIsX11 && !report.wmClass.empty()) {
        addOnce(all, report.wmClass);
    }
    ApplicationNames names;
    if (all.empty()) {
        return names;
    }
    names.entry = !entries.empty();
    names.id = all.front();
    names.aliases.assign(all.begin() + 1, all.end());
    return names;
}

ApplicationNames sourceNames(const ShellClipboardReport& report,
                             const std::function<bool(const ApplicationNames&)>& terminal) {
    if (report.sourceKind != "wayland" || report.focusIsX11) {
        return {};
    }
    ApplicationNames focus = focusNames(report);
    if (terminal(focus)) {
        return {};
    }
    return focus;
}

ApplicationNames inFront(ApplicationNames x11Active, const ApplicationNames& focus) {
    // Without an X11 name the focus stands alone; otherwise the X11 ID stays and the focus names
    // only add aliases.
    if (!x11Active.known()) {
        return focus;
    }
    for (const std::optional<std::string>& name : {focus.id, focus.name}) {
        addOnce(x11Active.aliases, name);
    }
    for (const std::string& alias : focus.aliases) {
        addOnce(x11Active.aliases, alias);
    }
    return x11Active;
}

} // namespace kestrune::ShellClipboardNaming
