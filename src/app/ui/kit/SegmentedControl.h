#pragma once

#include <QAbstractButton>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

namespace kestrune {

// One control of exclusive segments side by side on a shared rounded track, the chosen one raised
// on it. Each segment is a checkable button of its own, so keys and assistive technologies reach
// every choice; the owner follows each segment's `clicked`.
class SegmentedControl final : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    // Adds a segment after the others, sharing the width equally with them.
    QAbstractButton* addSegment(const QString& title);
    QAbstractButton* segment(int index) const;
    int segmentCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
    QButtonGroup* group_;
};

} // namespace kestrune
