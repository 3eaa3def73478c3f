#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/Theme.h"

#include <QWidget>

#include <string>

namespace kestrune {

// One symbol in a tint, `size` pixels tall, as a widget of its own.
class SymbolView final : public QWidget {
    Q_OBJECT

public:
    SymbolView(std::string symbol, qreal size, Adaptive tint, QWidget* parent = nullptr,
               const Icons& icons = standardIcons());

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    qreal size_;
    Adaptive tint_;
    const Icons& icons_;
};

} // namespace kestrune
