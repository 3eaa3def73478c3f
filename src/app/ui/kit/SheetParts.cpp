#include "app/ui/kit/SheetParts.h"

#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::SheetParts {

QVBoxLayout* column(QWidget& content, int width, int margin, int spacing) {
    content.setFixedWidth(width);
    content.setAutoFillBackground(true);
    tint(content, QPalette::Window, Theme::canvas);
    content.setFont(Typography::body());
    auto* layout = new QVBoxLayout(&content);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* title(const std::string& symbol, const QString& text, Adaptive colour, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = Typography::sheetTitle();
    if (!symbol.empty()) {
        layout->addWidget(
            new SymbolView(symbol, font.pixelSize() > 0 ? font.pixelSize() : 20, colour, row));
    }
    auto* label = SheetParts::text(text, font, colour, row);
    label->setWordWrap(false);
    label->setAccessibleName(text);
    if (parent) {
        parent->setWindowTitle(text);
    }
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

QLabel* text(const QString& text, const QFont& font, Adaptive colour, QWidget* parent) {
    QLabel* label = plain(text, font, parent);
    tint(*label, QPalette::WindowText, colour);
    return label;
}

QLabel* text(const QString& text, Adaptive colour, QWidget* parent) {
    return SheetParts::text(text, Typography::body(), colour, parent);
}

QPushButton* button(const QString& title, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setAutoDefault(false);
    return made;
}

QPushButton* actionButton(const QString& title, QWidget* parent) {
    return new ActionPushButton(title, parent);
}

QVBoxLayout* stack(QWidget& widget, int spacing) {
    auto* layout = new QVBoxLayout(&widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* progress(const QString& text, Adaptive colour, int padding, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, padding, 0, padding);
    auto* spinner = new QProgressBar(row);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    layout->addWidget(spinner);
    layout->addWidget(SheetParts::text(text, colour, row), 1);
    return row;
}

QWidget* problem(Adaptive colour, QLabel*& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SymbolView("exclamationmark.circle", 16, colour, row), 0, Qt::AlignTop);
    text = SheetParts::text(QString(), colour, row);
    layout->addWidget(text, 1);
    return row;
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace kestrune::SheetParts
