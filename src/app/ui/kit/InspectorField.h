#pragma once

#include "app/ui/kit/WrappedText.h"

#include <QFont>
#include <QWidget>

#include <optional>

class QLabel;

namespace kestrune {

// One labelled value of an inspector. As a row: the title in a column exactly 126 px wide (a
// long title wraps inside it), the value beside it on the same first baseline, wrapping as far as
// it needs, and a hairline below. In the caption form (`fullWidth`): the title in capitals above
// the value, no hairline. Both are shown as plain text. The value can be selected and copied; the
// title cannot.
//
// One widget that lays out and paints both texts itself: an inspector holds thousands of these,
// and a pair of labels in layouts cost several times a bare label each.
class InspectorField final : public QWidget {
    Q_OBJECT

public:
    InspectorField(const QString& title, const QString& value, bool fullWidth,
                   QWidget* parent = nullptr);

    // The texts as shown: the title in capitals in the caption form.
    const QString& titleText() const { return title_; }
    const QString& valueText() const { return value_; }
    // Shows another value in place: a field that stays on screen is neither made nor shown again.
    void setValue(const QString& value);
    bool isFullWidth() const { return fullWidth_; }
    QFont titleFont() const;
    QFont valueFont() const;
    QColor titleColour() const;
    // Where each text is drawn at the present width.
    QRect titleRect() const;
    QRect valueRect() const;
    // The label that shows the value once it can be selected; null until the pointer first comes,
    // and while a word of the value is wider than its column.
    QLabel* valueLabel() const { return valueLabel_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        int width = -1;
        QRect title;
        QRect value;
        int height = 0;
    };
    const Geometry& geometryFor(int width) const;
    bool valueFitsAtWords() const;
    void makeValueSelectable();
    void forgetLayout();

    QString title_;
    QString value_;
    bool fullWidth_;
    QLabel* valueLabel_ = nullptr;
    mutable Geometry geometry_;
    // Layouts ask for many widths in a row; the texts' heights at them.
    mutable WrappedTextHeight titleHeight_;
    mutable WrappedTextHeight valueHeight_;
    mutable int titleTop_ = -1;
    // Layouts ask for the hints again and again; each costs a text layout.
    mutable std::optional<QSize> sizeHint_;
    mutable std::optional<QSize> minimumSizeHint_;
};

// A label for data: plain text, never a format or a shortcut marker.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);

} // namespace kestrune
