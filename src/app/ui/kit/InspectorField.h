#pragma once

#include <QWidget>

class QLabel;

namespace kestrune {

// One labelled value of an inspector. As a row: the title in a column exactly 126 px wide (a
// long title wraps inside it), the value beside it on the same first baseline, wrapping as far as
// it needs, and a hairline below. In the caption form (`fullWidth`): the title in capitals above
// the value, no hairline. The value can be selected and copied; the title cannot. Both are shown
// as plain text.
class InspectorField final : public QWidget {
    Q_OBJECT

public:
    InspectorField(const QString& title, const QString& value, bool fullWidth,
                   QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return value_; }

private:
    QLabel* title_;
    QLabel* value_;
};

// A label for data: plain text, never a format or a shortcut marker.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);

} // namespace kestrune
