#include "app/ui/kit/InspectorField.h"

#include "app/ui/kit/AccessibleFactory.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WrappedText.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <cmath>
#include <utility>

namespace kestrune {
namespace {

constexpr int titleColumn = 126;
constexpr int columnSpacing = 12;
constexpr int rowInset = 8;
constexpr int captionSpacing = 5;
constexpr int hairline = 1;
const QFont& titleSpec(bool fullWidth) {
    static const QFont row = Typography::font(11, QFont::Medium);
    static const QFont caption = tracked(Typography::font(10, QFont::DemiBold), 0.4);
    return fullWidth ? caption : row;
}

const QFont& valueSpec(bool fullWidth) {
    static const QFont row = Typography::font(12, QFont::Medium);
    static const QFont caption = Typography::font(13, QFont::Medium);
    return fullWidth ? caption : row;
}

// Title and value to assistive tools, as the two labels gave them.
class FieldAccessible final : public QAccessibleWidget {
public:
    explicit FieldAccessible(InspectorField& field)
        : QAccessibleWidget(&field, QAccessible::StaticText), field_(field) {}

    QString text(QAccessible::Text which) const override {
        switch (which) {
        case QAccessible::Name:
            return field_.titleText();
        case QAccessible::Description:
            return field_.valueText();
        default:
            return QAccessibleWidget::text(which);
        }
    }

private:
    InspectorField& field_;
};

// A wrapped plain-text label that breaks inside a word wider than its width, as the painted texts
// of the kit do, so it never asks for more room than it is given. Once its text can be selected,
// or it is aligned otherwise, it is a plain QLabel again.
class BreakingLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // Layouts ask for the height at several widths, and again at each pass: the text is measured
    // once per text and font (QLabel's own measures it at every call).
    int heightForWidth(int width) const override {
        if (!breaks()) {
            return QLabel::heightForWidth(width);
        }
        const QMargins margins = contentsMargins();
        const int inner = width - margins.left() - margins.right();
        return height_.at(font(), text(), inner) + margins.top() + margins.bottom();
    }

    // One line as this label draws it: QLabel's own hint measures the text as QLabel would, a
    // little narrower than the isolated text, which then wrapped at its hint.
    QSize sizeHint() const override {
        if (!breaks()) {
            return QLabel::sizeHint();
        }
        const QMargins margins = contentsMargins();
        const int width = height_.naturalWidth(font(), text()) + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override {
        if (!breaks()) {
            return QLabel::minimumSizeHint();
        }
        const QMargins margins = contentsMargins();
        return {margins.left() + margins.right(),
                QFontMetrics(font()).height() + margins.top() + margins.bottom()};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!breaks()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        drawLabelText(painter, contentsRect(), text());
    }

private:
    bool breaks() const {
        constexpr Qt::TextInteractionFlags selectable =
            Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
        return wordWrap() && textFormat() == Qt::PlainText && margin() == 0 && indent() <= 0 &&
               !(textInteractionFlags() & selectable) &&
               (alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft &&
               (alignment() & Qt::AlignVertical_Mask) == Qt::AlignTop;
    }

    mutable WrappedTextHeight height_;
};

} // namespace

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new BreakingLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(withVisibleControls(text));
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

InspectorField::InspectorField(const QString& title, const QString& value, bool fullWidth,
                               QWidget* parent)
    : QWidget(parent), title_(shownPart(fullWidth ? title.toUpper() : title)),
      value_(shownPart(value)), fullWidth_(fullWidth) {
    useAccessibleInterface<InspectorField, FieldAccessible>();
}

QFont InspectorField::titleFont() const {
    return titleSpec(fullWidth_).resolve(font());
}

QFont InspectorField::valueFont() const {
    return valueSpec(fullWidth_).resolve(font());
}

QColor InspectorField::titleColour() const {
    return Theme::secondaryText.resolve(*this);
}

const InspectorField::Geometry& InspectorField::geometryFor(int width) const {
    if (geometry_.width == width) {
        return geometry_;
    }
    Geometry made;
    made.width = width;
    const QFont title = titleFont();
    const QFont value = valueFont();
    const auto valueHeight = [&](int valueWidth) {
        return valueLabel_ ? valueLabel_->heightForWidth(valueWidth)
                           : valueHeight_.at(value, value_, valueWidth);
    };
    if (fullWidth_) {
        made.title = QRect(0, 0, width, titleHeight_.at(title, title_, width));
        made.value = QRect(0, made.title.bottom() + 1 + captionSpacing, width, valueHeight(width));
        made.height = made.value.bottom() + 1;
    } else {
        if (titleTop_ < 0) {
            // The smaller title moves down by the difference of the ascents so that the first
            // baselines meet.
            const qreal ascentGap = QFontMetricsF(value).ascent() - QFontMetricsF(title).ascent();
            titleTop_ = rowInset + std::max(0, static_cast<int>(std::lround(ascentGap)));
        }
        const int valueLeft = titleColumn + columnSpacing;
        const int valueWidth = std::max(0, width - valueLeft);
        made.title = QRect(0, titleTop_, titleColumn, titleHeight_.at(title, title_, titleColumn));
        made.value = QRect(valueLeft, rowInset, valueWidth, valueHeight(valueWidth));
        made.height = std::max(made.title.bottom(), made.value.bottom()) + 1 + rowInset + hairline;
    }
    // Right to left, the title column stands at the right edge.
    const QRect bounds(0, 0, width, made.height);
    made.title = QStyle::visualRect(layoutDirection(), bounds, made.title);
    made.value = QStyle::visualRect(layoutDirection(), bounds, made.value);
    geometry_ = made;
    return geometry_;
}

QRect InspectorField::titleRect() const {
    return geometryFor(width()).title;
}

QRect InspectorField::valueRect() const {
    return geometryFor(width()).value;
}

int InspectorField::heightForWidth(int width) const {
    return geometryFor(width).height;
}

QSize InspectorField::sizeHint() const {
    if (!sizeHint_) {
        // From the measure the value's height keeps: no second layout of the text.
        const int natural = valueHeight_.naturalWidth(valueFont(), value_);
        const int width = fullWidth_ ? natural : titleColumn + columnSpacing + natural;
        sizeHint_ = QSize(width, heightForWidth(width));
    }
    return *sizeHint_;
}

QSize InspectorField::minimumSizeHint() const {
    if (!minimumSizeHint_) {
        // Texts break inside a word wider than their column, so any width will do; the height of
        // one line, as the height for any width comes from heightForWidth.
        const int width = fullWidth_ ? 0 : titleColumn + columnSpacing;
        const int line = QFontMetrics(valueFont()).height();
        minimumSizeHint_ = QSize(width, fullWidth_ ? line : line + 2 * rowInset + hairline);
    }
    return *minimumSizeHint_;
}

bool InspectorField::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
        // Before the event is handled, so that the label is there for the press.
        makeValueSelectable();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        forgetLayout();
        updateGeometry();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void InspectorField::setValue(const QString& value) {
    if (value == value_) {
        return;
    }
    value_ = value;
    forgetLayout();
    if (valueLabel_ && !valueFitsAtWords()) {
        delete std::exchange(valueLabel_, nullptr);
    } else if (valueLabel_) {
        valueLabel_->setText(value_);
        valueLabel_->setGeometry(valueRect());
    }
    updateGeometry();
    update();
}

bool InspectorField::valueFitsAtWords() const {
    return fitsAtWords(valueFont(), value_, valueRect().width());
}

void InspectorField::makeValueSelectable() {
    // A label breaks only at words: a value with a longer word stays drawn, whole.
    if (valueLabel_ || !valueFitsAtWords()) {
        return;
    }
    // Selection needs a whole text control: made for the value the pointer reaches, not for
    // every value of the column.
    valueLabel_ = plainLabel(value_, valueSpec(fullWidth_), this);
    valueLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    forgetLayout();
    valueLabel_->setGeometry(valueRect());
    valueLabel_->show();
    updateGeometry();
    update();
}

void InspectorField::forgetLayout() {
    geometry_ = {};
    titleHeight_.forget();
    valueHeight_.forget();
    titleTop_ = -1;
    sizeHint_.reset();
    minimumSizeHint_.reset();
}

void InspectorField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (valueLabel_ && !valueFitsAtWords()) {
        delete std::exchange(valueLabel_, nullptr);
        forgetLayout();
        updateGeometry();
    }
    if (valueLabel_) {
        valueLabel_->setGeometry(valueRect());
    }
}

void InspectorField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Geometry& geometry = geometryFor(width());
    painter.setFont(titleFont());
    painter.setPen(titleColour());
    drawLabelText(painter, geometry.title, title_);
    if (!valueLabel_) {
        painter.setFont(valueFont());
        painter.setPen(palette().color(QPalette::WindowText));
        drawLabelText(painter, geometry.value, value_);
    }
    if (!fullWidth_) {
        // A standard separator line at 0.6 opacity, across the whole row.
        painter.fillRect(QRect(0, height() - hairline, width(), hairline),
                         withOpacity(palette().color(QPalette::Mid), 0.6));
    }
}

} // namespace kestrune
