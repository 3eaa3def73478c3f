#pragma once

#include <QLabel>

#include <optional>
#include <string>

namespace kestrune {

class CaptureProgress;

// The stage text of the running capture ("Scanning…" while none is reported), or nothing.
std::optional<QString> scanStatusText(bool active, const std::optional<std::string>& stage);

// The capture status of the sidebar: while a capture runs or a stage is set, one line of text in
// 11 px, the activity colour, wrapping onto at most two lines across the full width, with the
// same text as its help text, and `gapBelow` below it; no height and no text otherwise. The owner
// tells it whether a capture is active.
class SidebarScanStatus final : public QLabel {
    Q_OBJECT

public:
    static constexpr int gapBelow = 10;

    explicit SidebarScanStatus(CaptureProgress& progress, QWidget* parent = nullptr);

    void setActive(bool active);
    // Whether it shows a status (it stays a visible widget either way).
    bool shown() const { return shown_; }

private:
    void refresh();

    CaptureProgress& progress_;
    bool active_ = false;
    bool shown_ = false;
};

} // namespace kestrune
