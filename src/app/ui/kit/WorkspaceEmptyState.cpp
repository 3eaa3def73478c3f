#include "app/ui/kit/WorkspaceEmptyState.h"

#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Typography.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kestrune {
namespace {

constexpr int inset = 24;
constexpr int spacing = 10;
constexpr int detailWidth = 350;

// Wraps at the limit (or the pane's width), is no wider than its text when that is shorter, and
// gives way in a pane too narrow for either; its height follows its width.
class CentredLabel final : public QLabel {
public:
    CentredLabel(const QString& text, const QFont& font, int limit, QWidget* parent)
        : QLabel(parent), limit_(limit) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(font);
        setWordWrap(true);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setMaximumWidth(limit);
        // No wider than the hint, so that the stretches beside it centre it; the height for the
        // width, as word wrap asked.
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override {
        const qreal natural = QFontMetricsF(font()).horizontalAdvance(text());
        const int width = std::min(limit_, static_cast<int>(std::ceil(natural)) + 1);
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSizeHint() const override { return QSize(0, QFontMetrics(font()).height()); }

    // QLabel measures the text at every call, and a layout pass asks for a few widths several
    // times each (the first paint of the window among them): those widths are kept, for this
    // text and font.
    int heightForWidth(int width) const override {
        if (!measured_ || text() != text_ || font() != font_) {
            measured_ = true;
            text_ = text();
            font_ = font();
            heights_.fill({-1, 0});
        }
        for (const auto& [kept, height] : heights_) {
            if (kept == width) {
                return height;
            }
        }
        std::rotate(heights_.rbegin(), heights_.rbegin() + 1, heights_.rend());
        heights_.front() = {width, QLabel::heightForWidth(width)};
        return heights_.front().second;
    }

private:
    int limit_;
    mutable bool measured_ = false;
    mutable QString text_;
    mutable QFont font_;
    // The last widths asked for, newest first, and the heights at them.
    mutable std::array<std::pair<int, int>, 4> heights_{};
};

// A centred label in a row of its own: an alignment flag in the column would give the label the
// height of its text at the column's width, not at its own.
void addCentred(QBoxLayout& column, QLabel* label) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(label);
    row->addStretch(1);
    column.addLayout(row);
}

} // namespace

WorkspaceEmptyState::WorkspaceEmptyState(std::string symbol, const QString& title,
                                         const QString& detail, Adaptive symbolTint,
                                         QWidget* parent, const Icons& icons)
    : QWidget(parent) {
    symbol_ = new SymbolView(std::move(symbol), 26, symbolTint, this, icons);
    // As wide as the pane allows.
    title_ = new CentredLabel(title, Typography::font(16, QFont::DemiBold), QWIDGETSIZE_MAX, this);
    detail_ = new CentredLabel(detail, Typography::font(12), detailWidth, this);
    tint(*detail_, QPalette::WindowText, Theme::secondaryText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    addCentred(*layout, title_);
    addCentred(*layout, detail_);
    layout->addStretch(1);
}

} // namespace kestrune
