/*
 * Builds a sheet's body from two stacked parts: a scroll area that holds the column and, once
 * asked for, a row of commands under it. column() makes the area and returns the inner layout for
 * the caller to fill; commands() finds that area again and moves the column's bottom margin to the
 * new row, so column() must have run on the same widget first. The area asks for the column's full
 * height but accepts far less, which lets it shrink while the commands stay whole. The other
 * functions make the labels, buttons and rows that go inside.
 */
#include "app/ui/kit/SheetParts.h"

#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Typography.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune::SheetParts {

namespace {

// Object names by which columnArea() and commands() find the parts again among the content's
// direct children; no other record of them is kept.
const auto columnName = QStringLiteral("sheetColumn");
const auto commandsName = QStringLiteral("sheetCommands");

// The part of a sheet's body that scrolls: as high as its column asks for, and lower when the
// sheet has less room, down to a few lines.
class ColumnArea final : public QScrollArea {
public:
    // `width` and `margin` are the values without a scroll bar; the later sums start from them,
    // not from the current margins.
    ColumnArea(int width, int margin, QWidget* parent)
        : QScrollArea(parent), width_(width), margin_(margin) {
        setObjectName(columnName);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab goes to the controls inside, never to the area around them.
        setFocusPolicy(Qt::NoFocus);
        // The range turns from zero to positive when the column outgrows the area, and back when
        // it fits again.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitMargin(); });
    }

    QSize sizeHint() const override {
        const QWidget* body = widget();
        if (!body) {
            return QScrollArea::sizeHint();
        }
        // Whether or not the bar shows, the column's texts keep the width they have without it.
        const int barTaken = body->layout() ? margin_ - body->layout()->contentsMargins().right() : 0;
        // With width 400, margin 20 and a 14-pixel bar, fitMargin() leaves 6 on the right, so
        // barTaken is 14 and the height is asked for at 386. The texts get 386 - 20 - 6 = 360, the
        // same as 400 - 20 - 20 without the bar.
        return {width_, body->hasHeightForWidth() ? body->heightForWidth(width_ - barTaken)
                                                  : body->sizeHint().height()};
    }

    // Four lines of text at most, and less for a column that is itself lower, so a short one is
    // never forced to be higher than its contents.
    QSize minimumSizeHint() const override {
        return {QScrollArea::minimumSizeHint().width(),
                std::min(sizeHint().height(), 4 * fontMetrics().lineSpacing())};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The column changed: so does what the area asks for.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            // Tells the outer layout that its stored hint is out of date. QScrollArea filters the
            // events of the widget it is given, so no filter is installed here.
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The bar takes its room from the column's right margin, so the texts keep their width.
    void fitMargin() {
        QLayout* layout = widget() ? widget()->layout() : nullptr;
        if (!layout) {
            return;
        }
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        QMargins margins = layout->contentsMargins();
        // A maximum above 0 means that there is something to scroll. The margin stops at 0 when
        // the bar is wider than it. Only the right side changes, so the bottom margin set by
        // commands() survives.
        margins.setRight(verticalScrollBar()->maximum() > 0 ? std::max(0, margin_ - bar)
                                                            : margin_);
        layout->setContentsMargins(margins);
    }

    int width_;
    int margin_;
};

// The row of commands. A row that wrapped would ask the body for its height at every width, and
// the column above it could no longer give way.
class CommandRow final : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

// `content` must not have a layout yet. The layout returned belongs to the scrolling body, not to
// `content`, whose own layout holds the area and later the commands.
QVBoxLayout* column(QWidget& content, int width, int margin, int spacing) {
    content.setFixedWidth(width);
    // A child widget does not paint its Window colour by itself, so the tint would not show
    // without this.
    content.setAutoFillBackground(true);
    tint(content, QPalette::Window, Theme::canvas);
    content.setFont(Typography::body());
    auto* outer = new QVBoxLayout(&content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* area = new ColumnArea(width, margin, &content);
    auto* body = new QWidget(area);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    area->setWidget(body);
    // The area takes all the spare height, which keeps a row added later at the bottom.
    outer->addWidget(area, 1);
    return layout;
}

// Null when column() has not been run on `content`.
QScrollArea* columnArea(const QWidget& content) {
    return content.findChild<QScrollArea*>(columnName, Qt::FindDirectChildrenOnly);
}

// Makes the row on the first call; later calls return the same layout, so callers can add to it in
// turns.
QHBoxLayout* commands(QWidget& content) {
    if (auto* row = content.findChild<QWidget*>(commandsName, Qt::FindDirectChildrenOnly)) {
        return static_cast<QHBoxLayout*>(row->layout());
    }
    QScrollArea* area = columnArea(content);
    QLayout* column = area->widget()->layout();
    QMargins margins = column->contentsMargins();
    auto* row = new CommandRow(&content);
    row->setObjectName(commandsName);
    auto* layout = new QHBoxLayout(row);
    // The left margin serves for both sides, as fitMargin() may have narrowed the right one. With
    // margin 20 and spacing 12, the row gets 20 left, right and below, and the column's bottom
    // margin drops from 20 to 12.
    layout->setContentsMargins(margins.left(), 0, margins.left(), margins.bottom());
    // The row keeps the column's spacing from the items above it.
    margins.setBottom(column->spacing());
    column->setContentsMargins(margins);
    content.layout()->addWidget(row);
    return layout;
}

QWidget* title(const std::string& symbol, const QString& text, Adaptive colour, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = Typography::sheetTitle();
    if (!symbol.empty()) {
        // The symbol is as large as the title's pixel size. A font sized in points reports -1
        // there, hence the fallback of 20.
        layout->addWidget(
            new SymbolView(symbol, font.pixelSize() > 0 ? font.pixelSize() : 20, colour, row));
    }
    // Qualified because the parameter `text` hides the function of that name.
    auto* label = SheetParts::text(text, font, colour, row);
    // text() turned wrapping on; a title stays on one line.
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
    // `widget` must have no layout yet: Qt keeps the first one and refuses another.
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
    // An empty range from 0 to 0 makes the bar show activity instead of a percentage.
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
    // Aligned to the top so that the symbol stays by the first line when the message wraps.
    layout->addWidget(new SymbolView("exclamationmark.circle", 16, colour, row), 0, Qt::AlignTop);
    // Starts empty, for the caller to fill. The row owns the label, so the pointer handed back is
    // good only while the row lives.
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
