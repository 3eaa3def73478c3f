#include "app/ui/kit/InspectorField.h"

#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/SelectableText.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace kestrune {
namespace {

constexpr int titleColumn = 126;
constexpr int columnSpacing = 12;
constexpr int rowInset = 8;
constexpr int captionSpacing = 5;

// A standard separator line, drawn at 0.6 opacity.
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(palette().color(QPalette::Mid), 0.6));
    }
};

} // namespace

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

InspectorField::InspectorField(const QString& title, const QString& value, bool fullWidth,
                               QWidget* parent)
    : QWidget(parent) {
    const QFont titleFont = fullWidth ? tracked(Typography::font(10, QFont::DemiBold), 0.4)
                                      : Typography::font(11, QFont::Medium);
    title_ = plainLabel(fullWidth ? title.toUpper() : title, titleFont, this);
    tint(*title_, QPalette::WindowText, Theme::secondaryText);
    value_ = plainLabel(value, Typography::font(fullWidth ? 13 : 12, QFont::Medium), this);
    makeSelectableOnDemand(*value_);
    value_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (fullWidth) {
        layout->setSpacing(captionSpacing);
        layout->addWidget(title_);
        layout->addWidget(value_);
        return;
    }

    // Both texts start at the row's top; the smaller title moves down by the difference of the
    // ascents so that the first baselines meet.
    const qreal ascentGap =
        QFontMetricsF(value_->font()).ascent() - QFontMetricsF(title_->font()).ascent();
    title_->setContentsMargins(0, std::max(0, static_cast<int>(std::lround(ascentGap))), 0, 0);
    title_->setFixedWidth(titleColumn);

    auto* row = new QHBoxLayout;
    row->setSpacing(columnSpacing);
    row->setContentsMargins(0, rowInset, 0, rowInset);
    row->addWidget(title_, 0, Qt::AlignTop);
    row->addWidget(value_, 1);
    layout->setSpacing(0);
    layout->addLayout(row);
    layout->addWidget(new Hairline(this));
}

} // namespace kestrune
