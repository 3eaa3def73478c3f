#pragma once

#include "app/ui/kit/Theme.h"
#include "app/ui/kit/WrappedText.h"

#include <QFont>
#include <QWidget>

#include <optional>

namespace kestrune {

// A paragraph of plain text in one font, wrapped at words as a word-wrapping QLabel wraps it, and
// drawn by this one widget. Its colour is resolved as it paints, so it needs no palette of its
// own; without a colour it takes the window text colour. Not selectable.
class PaintedText final : public QWidget {
    Q_OBJECT

public:
    PaintedText(const QString& text, const QFont& font, std::optional<Adaptive> colour,
                QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QFont textFont() const;
    QColor colour() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    std::optional<Adaptive> colour_;
    mutable WrappedTextHeight height_;
};

} // namespace kestrune
