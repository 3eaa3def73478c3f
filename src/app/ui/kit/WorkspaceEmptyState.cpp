#include "app/ui/kit/WorkspaceEmptyState.h"

#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Typography.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace kestrune {
namespace {

constexpr int inset = 24;
constexpr int spacing = 10;
constexpr int detailWidth = 350;

// Wraps at the limit, is no wider than its text when that is shorter, and gives way in a pane
// too narrow for either.
class DetailLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override {
        const qreal natural = QFontMetricsF(font()).horizontalAdvance(text());
        const int width = std::min(detailWidth, static_cast<int>(std::ceil(natural)) + 1);
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
};

} // namespace

WorkspaceEmptyState::WorkspaceEmptyState(std::string symbol, const QString& title,
                                         const QString& detail, Adaptive symbolTint,
                                         QWidget* parent, const Icons& icons)
    : QWidget(parent) {
    symbol_ = new SymbolView(std::move(symbol), 26, symbolTint, this, icons);
    title_ = plainLabel(title, Typography::font(16, QFont::DemiBold), this);
    title_->setWordWrap(false);
    detail_ = new DetailLabel(this);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setText(detail);
    detail_->setFont(Typography::font(12));
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail_->setMaximumWidth(detailWidth);
    tint(*detail_, QPalette::WindowText, Theme::secondaryText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(detail_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace kestrune
