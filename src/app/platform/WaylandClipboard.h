#pragma once

#include "app/platform/Clipboard.h"
#include "core/platform/DesktopSession.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace kestrune {

class XcbClipboard;

// The Wayland compositor's CLIPBOARD selection through its data-control protocol
// (ext_data_control_manager_v1, else zwlr_data_control_manager_v1), on a connection and thread of
// its own, made at once so that what the compositor offers is known even while nothing is
// watched. Each selection event counts as a change; at that moment, before any content is asked
// for, the reader notes the toplevel that has the focus (zwlr_foreign_toplevel_manager_v1's
// activated toplevel) as the application in front, which names the copy unless it is a terminal
// emulator (then nothing names it). Then, while started, it fetches only the
// contents the memory history uses, each through a pipe within the offer's limits and the X11
// reader's time-out per wait; a newer selection ends the read at once. The primary selection is
// never read. Writes put a data-control source of this program's own on the clipboard; the reader
// thread answers its pastes. A compositor that ends leaves the reader stopped and says so.
class WaylandClipboard final : public Clipboard {
    Q_OBJECT

public:
    // `display`: the Wayland display to connect to (a name in $XDG_RUNTIME_DIR or a path);
    // $WAYLAND_DISPLAY when empty.
    explicit WaylandClipboard(std::string display = {}, QObject* parent = nullptr);
    ~WaylandClipboard() override;

    std::optional<std::string> unavailable() const override;
    std::optional<std::string> withoutApplications() const override;
    // Has the copies that X11 applications make under XWayland named by `x11`, which watches the
    // owners of the X11 clipboard (null: no more). `x11` outlives this reader.
    void nameCopiesByX11(XcbClipboard* x11);
    void start() override;
    void stop() override;
    std::uint64_t change() const override;
    std::uint64_t write(const std::vector<std::pair<std::string, Bytes>>& contents) override;

    // The globals the compositor's registry listed (empty when no compositor answered); absent
    // until they are read.
    std::optional<std::set<std::string, std::less<>>> globals() const;
    // Whether the compositor ended the connection after it was made.
    bool ended() const;
    // Whether the reader is connected and sees the selection events; a test waits for it.
    bool ready() const;
    // The app_id of the toplevel that has the focus, as the reader last heard; a test waits for
    // it.
    std::optional<std::string> focusedAppID() const;

    // The types a text is offered under besides its own: the names Wayland and X11 readers ask
    // for.
    static const std::vector<std::string>& textAliases();

private:
    ClipboardChannel channel() const;

    class Reader;
    std::unique_ptr<Reader> reader_;
};

} // namespace kestrune
