#pragma once

#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/Theme.h"

#include <QWidget>

#include <string>
#include <vector>


namespace kestrune {

class WrappingRowLayout;

// How a filter chip is drawn: the tint's opacity in its fill and border, and its label's weight.
struct FilterChipLook {
    qreal fillOpacity;
    qreal borderOpacity;
    bool semibold;
    bool operator==(const FilterChipLook&) const = default;
};
FilterChipLook filterChipLook(bool selected);

// One chip: its text in 11 px, 9 px at each side, 26 px tall, a rounded rectangle of radius 5.
class FilterChip final : public KitButton {
    Q_OBJECT

public:
    FilterChip(const std::string& text, Adaptive tint, QWidget* parent = nullptr);

    // The filter it stands for; its label is that in the reader's language.
    const std::string& text() const { return text_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click never checks the chip by itself: the owner's selection does.
    void nextCheckState() override {}

private:
    QFont labelFont() const;

    std::string text_;
    QString label_;
    Adaptive tint_;
    bool selected_ = false;
};

// The row of filter chips above a memory list. Where the chips do not fit its width they go on in
// a second line: a mouse wheel cannot move a row sideways that has no scroll bar, so chips past
// the edge would be out of reach. The selection lives with the owner: a click only emits
// `chosen`; setSelection marks the chip whose text equals it (none when no text does).
class HistoryFilterChips final : public QWidget {
    Q_OBJECT

public:
    HistoryFilterChips(std::vector<std::string> options, std::string selection, Adaptive tint,
                       QWidget* parent = nullptr);

    void setOptions(std::vector<std::string> options, Adaptive tint);
    void setSelection(std::string selection);
    const std::string& selection() const { return selection_; }
    const std::vector<std::string>& options() const { return options_; }
    std::vector<FilterChip*> chips() const { return chips_; }

signals:
    void chosen(const std::string& option);

private:
    void rebuild(Adaptive tint);

    std::vector<std::string> options_;
    std::string selection_;
    WrappingRowLayout* row_;
    std::vector<FilterChip*> chips_;
};

} // namespace kestrune
