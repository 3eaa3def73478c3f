/*
 * Draws a row of selectable text chips and reports clicks on them. A click travels from the chip
 * through a lambda to `chosen` and changes no state here; the mark moves only when the owner calls
 * setSelection, which passes the new state to the chips. New options replace the chips altogether,
 * and the stored selection is applied again to the new ones.
 */
#include "app/ui/memory/HistoryFilterChips.h"

#include "app/platform/Translated.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/Typography.h"

#include "app/ui/kit/WrappingRowLayout.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrune {

namespace {

constexpr qreal radius = 5;
constexpr int sideInset = 9;
constexpr int chipHeight = 26;

} // namespace

FilterChipLook filterChipLook(bool selected) {
    return selected ? FilterChipLook{0.13, 0.4, true} : FilterChipLook{0.035, 0.12, false};
}

FilterChip::FilterChip(const std::string& text, Adaptive tint, QWidget* parent)
    : KitButton(radius, parent), text_(text), label_(translated(text.c_str())), tint_(tint) {
    // QAbstractButton takes an ampersand in its text for a shortcut marker; the painting reads
    // label_ instead of this text.
    setText(withoutShortcutMarkers(label_.toStdString()));
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
}

void FilterChip::setSelected(bool selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    // The chosen label is semibold and so of another width; the layout has to ask sizeHint again.
    updateGeometry();
    // Checked is how assistive technology hears that the chip is the chosen one.
    setChecked(selected);
    update();
}

QFont FilterChip::labelFont() const {
    return Typography::font(11, selected_ ? QFont::DemiBold : QFont::Normal);
}

QSize FilterChip::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    // A label 40 px wide gives a chip of 40 + 2 * 9 = 58 px.
    return {metrics.horizontalAdvance(label_) + 2 * sideInset, chipHeight};
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const FilterChipLook look = filterChipLook(selected_);
    const QColor tint = tint_.resolve(*this);
    QPainterPath path;
    // Half a pixel in on each side, the 1 px border falls on whole pixels inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, withOpacity(tint, look.fillOpacity));
    painter.setPen(QPen(withOpacity(tint, look.borderOpacity), 1));
    painter.drawPath(path);
    painter.setFont(labelFont());
    painter.setPen(selected_ ? tint : Theme::secondaryText.resolve(*this));
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

HistoryFilterChips::HistoryFilterChips(std::vector<std::string> options, std::string selection,
                                       Adaptive tint, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)),
      row_(new WrappingRowLayout(this, 5, 5)) {
    setAccessibleName(translated("Activity filters"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild(tint);
}

void HistoryFilterChips::setOptions(std::vector<std::string> options, Adaptive tint) {
    options_ = std::move(options);
    rebuild(tint);
}

void HistoryFilterChips::rebuild(Adaptive tint) {
    // An owner may set new options while it handles `chosen`, with the clicked chip still on the
    // call stack, so the old chips are hidden now and deleted once control is back in the event
    // loop.
    for (FilterChip* chip : chips_) {
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    while (row_->count() > 0) {
        delete row_->takeAt(0);
    }
    for (const std::string& option : options_) {
        auto* chip = new FilterChip(option, tint, this);
        chip->setSelected(option == selection_);
        connect(chip, &QAbstractButton::clicked, this, [this, option] { emit chosen(option); });
        row_->addWidget(chip);
        chips_.push_back(chip);
    }
}

void HistoryFilterChips::setSelection(std::string selection) {
    selection_ = std::move(selection);
    for (FilterChip* chip : chips_) {
        chip->setSelected(chip->text() == selection_);
    }
}

} // namespace kestrune
