#pragma once

#include <QLabel>

namespace kestrune {

// A one-line plain text cut to the width it is given (at its end, or where `mode` says); the full
// text stays in the tooltip.
class ElidingLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    Qt::TextElideMode mode_;
    QString full_;
};

} // namespace kestrune
