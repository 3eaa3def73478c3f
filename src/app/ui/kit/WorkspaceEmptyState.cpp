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

} // namespace

WorkspaceEmptyState::WorkspaceEmptyState(std::string symbol, const QString& title,
                                         const QString& detail, Adaptive symbolTint,
                                         QWidget* parent, const Icons& icons)
    : QWidget(parent) {
    symbol_ = new SymbolView(std::move(symbol), 26, symbolTint, this, icons);
    title_ = plainLabel(title, Typography::font(16, QFont::DemiBold), this);
    title_->setWordWrap(false);
    detail_ = plainLabel(detail, Typography::font(12), this);
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    tint(*detail_, QPalette::WindowText, Theme::secondaryText);
    // A short detail keeps its own width; a long one wraps at the limit.
    const qreal natural = QFontMetricsF(detail_->font()).horizontalAdvance(detail);
    detail_->setFixedWidth(std::min(detailWidth, static_cast<int>(std::ceil(natural)) + 1));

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
