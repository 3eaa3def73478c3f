#pragma once

#include <QLayout>

#include <vector>

namespace kestrune {

// Lays its widgets out in a row from the leading edge, in their order and at their size hints,
// and goes on in a new line below where the next one would pass the trailing edge, so that a
// longer language's texts take more lines instead of running out of reach. Each line's items are
// centred on the line's middle; what a line leaves goes to its items that grow sideways (a title
// that keeps the controls after it at the trailing edge while they share its line). Right to left,
// lines start at the right.
class WrappingRowLayout final : public QLayout {
public:
    WrappingRowLayout(QWidget* parent, int spacing, int lineSpacing);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One line holding every item.
    QSize sizeHint() const override;
    // The widest item: every item can stand on a line of its own.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (placing them only when `place`) and returns the height used.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
};

} // namespace kestrune
