#pragma once

#include "app/platform/Clipboard.h"

#include <memory>

namespace kestrune {

// The X11 CLIPBOARD selection, read on a thread of its own over an xcb connection of its own:
// XFixes announces each new owner, which counts as a change; while started, the reader asks the
// owner for its TARGETS, then fetches only the contents the memory history uses and only when
// their announced size (INCR included) fits the offer's limits. Every wait on the owner has a
// deadline, so an owner that is slow, huge or gone costs the reader one offer, never the main
// thread. The active window's process (its app unit) or its WM_CLASS names the application in
// front. Writes go through QClipboard on the main thread.
//
// Without an X11 display (a pure Wayland session), clipboard history is unavailable.
class XcbClipboard final : public Clipboard {
    Q_OBJECT

public:
    // `display`: the X display to read; $DISPLAY when empty.
    explicit XcbClipboard(std::string display = {}, QObject* parent = nullptr);
    ~XcbClipboard() override;

    std::optional<std::string> unavailable() const override;
    void start() override;
    void stop() override;
    std::uint64_t change() const override;
    std::uint64_t write(const std::vector<std::pair<std::string, Bytes>>& contents) override;

    // How long the reader waits for the owner at each step.
    static constexpr int ownerTimeoutMilliseconds = 2000;

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

} // namespace kestrune
