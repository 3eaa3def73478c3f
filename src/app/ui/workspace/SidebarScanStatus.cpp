#include "app/ui/workspace/SidebarScanStatus.h"

#include "app/model/CaptureProgress.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "core/capture/CaptureTexts.h"

#include <QFontMetrics>

namespace kestrune {

std::optional<QString> scanStatusText(bool active, const std::optional<std::string>& stage) {
    if (stage) {
        return QString::fromStdString(shownCaptureText(*stage));
    }
    if (active) {
        return translated("Scanning…");
    }
    return std::nullopt;
}

SidebarScanStatus::SidebarScanStatus(CaptureProgress& progress, QWidget* parent)
    : QLabel(parent), progress_(progress) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setFont(Typography::font(11));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tint(*this, QPalette::WindowText, Theme::activity);
    connect(&progress_, &CaptureProgress::stageChanged, this, &SidebarScanStatus::refresh);
    refresh();
}

void SidebarScanStatus::setActive(bool active) {
    if (active != active_) {
        active_ = active;
        refresh();
    }
}

void SidebarScanStatus::refresh() {
    const std::optional<QString> text = scanStatusText(active_, progress_.stage());
    setText(text.value_or(QString()));
    setPlainToolTip(*this, text.value_or(QString()));
    // Shown and hidden by its height, never its visibility: a widget shown under the pointer
    // asks the display server where the pointer is, and a capture's start waited for the answer.
    shown_ = text.has_value();
    setContentsMargins(0, 0, 0, shown_ ? gapBelow : 0);
    setMaximumHeight(shown_ ? QFontMetrics(font()).lineSpacing() * 2 + gapBelow : 0);
}

} // namespace kestrune
