/*
 * Draws one clipboard record as a card with a badge, an optional thumbnail, a title of limited
 * length, a detail line and a copy button. The constructor reads the record once and builds the
 * child widgets; later only selection, hover and the arriving thumbnail change what is seen. The
 * height estimate repeats the constructor's layout arithmetic with the same constants, fonts and
 * detail text, without making widgets, so a change to one must be made in the other. Clicks leave
 * through the selection callback or the memory history.
 */
#include "app/ui/memory/ClipboardHistoryRow.h"

#include "app/model/MemoryHistory.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/SlicedShape.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WrappedText.h"
#include "app/ui/memory/ClipboardActions.h"
#include "app/ui/memory/ClipboardImages.h"
#include "app/ui/memory/StoredWords.h"
#include "core/memory/ClipboardOffer.h"
#include "core/platform/ShownName.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

// The row's layout, which the estimate of its height follows.
constexpr int rowMargin = 10;
constexpr int partSpacing = 8;
constexpr int textSpacing = 4;
constexpr int badgeSide = 26;
constexpr qreal cardRadius = 6;
constexpr int copyButtonWidth = 24;
constexpr int titleLines = 3;

// Shared by the constructor and the height estimate, so both break the title at the same places
// for the same scale.
QFont titleFont(qreal scale) {
    return Typography::font(12 * scale, QFont::DemiBold);
}

QFont detailFont(qreal scale) {
    return Typography::font(10 * scale);
}

// The row's symbol on its tinted square.
class SymbolBadge final : public QWidget {
public:
    // The icons are held by reference and must outlive the badge.
    SymbolBadge(std::string symbol, const Icons& icons, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), icons_(icons) {
        setFixedSize(badgeSide, badgeSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Theme::accent.resolve(*this);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(square, withOpacity(accent, 0.16));
        icons_.paint(painter, QRectF(rect()), symbol_, accent, 13);
    }

private:
    std::string symbol_;
    const Icons& icons_;
};

QString plain(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Selection wins over hover: a selected row looks the same with the pointer on it. Otherwise
// hovering raises only the fill, from 0.045 to 0.085, and the border stays at 0.18.
ClipboardRowLook clipboardRowLook(bool selected, bool hovered) {
    if (selected) {
        return {0.16, 0.6};
    }
    return {hovered ? 0.085 : 0.045, 0.18};
}

std::string clipboardDetail(const MemoryRecord& record, const std::string& time) {
    std::string detail;
    // The application's name comes from outside: isolated, its controls cannot reorder the time.
    const std::string source = ClipboardRecording::shownSource(record);
    const std::optional<std::string> app =
        record.appName || record.appID ? isolated(source) : source;
    const std::optional<std::string> type =
        record.contentType ? std::optional(shownWord(*record.contentType)) : std::nullopt;
    for (const std::optional<std::string>& part : {type, app, std::optional(time)}) {
        if (!part) {
            continue;
        }
        // The separator goes in only after something has been written, so a record without a
        // content type does not start with one. Parts "a", "b" and "c" give "a · b · c".
        if (!detail.empty()) {
            detail += " · ";
        }
        detail += *part;
    }
    return detail;
}

LineLimitedText::LineLimitedText(const QString& text, QFont font, int lines, QWidget* parent)
    : QWidget(parent), text_(text), lines_(lines) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The text is painted by hand, so assistive tools get it from the accessible name, in full
    // even where the painting elides it.
    setAccessibleName(text);
}

// One count is remembered, for the last width asked about. The text and the limit never change
// after construction, so width and font are all it depends on; the starting width of -1 forces the
// first count.
int LineLimitedText::lineCount(int width) const {
    if (width != countedWidth_) {
        countedLines_ = wrappedLines(text_, font(), width, lines_).count;
        countedWidth_ = width;
    }
    return countedLines_;
}

bool LineLimitedText::event(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The remembered count is keyed by width alone, so a new font at the same width would
        // otherwise get the old font's lines.
        countedWidth_ = -1;
    }
    return QWidget::event(event);
}

int LineLimitedText::heightForWidth(int width) const {
    // Rounded up, since a fraction of a pixel dropped here would cut into the last line.
    return static_cast<int>(std::ceil(linesHeight(font(), lineCount(width))));
}

QSize LineLimitedText::sizeHint() const {
    // Only the first 200 characters are measured, which bounds the work for a very long title. An
    // advance of 520 becomes 521, is capped at 400, and the height is then the one for 400.
    const int width = QFontMetrics(font()).horizontalAdvance(text_.left(200)) + 1;
    return {std::min(width, 400), heightForWidth(std::min(width, 400))};
}

QSize LineLimitedText::minimumSizeHint() const {
    // No minimum width, so a long title cannot keep the row from narrowing; one line's height
    // always remains.
    return {0, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))};
}

void LineLimitedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Line breaks inside the text count as spaces: a row shows a preview, not the layout.
    QString flat = text_;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    drawWrappedText(painter, QRectF(rect()), flat, lineCount(width()));
}

ClipboardHistoryRow::ClipboardHistoryRow(MemoryHistory& memory, MemoryRecord record, bool selected,
                                         std::function<void()> select, QWidget* parent,
                                         const Icons& icons)
    : QWidget(parent), memory_(memory), record_(std::move(record)), selected_(selected),
      select_(std::move(select)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The scale is taken from the parent and used once for both fonts. An estimate matches the
    // made row only if its caller passes this same scale.
    const qreal scale = Typography::listingTextScale(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(rowMargin, rowMargin, rowMargin, rowMargin);
    row->setSpacing(partSpacing);
    auto* content = new QHBoxLayout;
    content->setSpacing(partSpacing);
    // The inner layout takes all the spare width, which keeps the copy button at the far edge and
    // centred on the row while the badge and thumbnail stay at the top.
    row->addLayout(content, 1);

    icon_ = new SymbolBadge(record_.pinned ? "pin.fill" : "clipboard", icons, this);
    icon_->setObjectName(record_.pinned ? "pinned" : "unpinned");
    content->addWidget(icon_, 0, Qt::AlignTop);

    if (ClipboardImages::isImageClip(record_)) {
        // Decoded on the pool: the box stands empty until then, and goes if there is no image.
        thumbnail_ = new QLabel(this);
        thumbnail_->setFixedSize(thumbnailBox);
        thumbnail_->setAlignment(Qt::AlignCenter);
        content->addWidget(thumbnail_, 0, Qt::AlignTop);
        // The label is the receiver, so a result that comes after the row and its label are gone
        // is dropped and the captured pointer is not used. For an image already kept, the callback
        // runs right here, inside the constructor.
        ClipboardImages::shared().imageLater(record_, thumbnailBox, devicePixelRatioF(), thumbnail_,
                                             [this](const std::optional<QImage>& image) {
                                                 if (image) {
                                                     thumbnail_->setPixmap(
                                                         QPixmap::fromImage(*image));
                                                 } else {
                                                     thumbnail_->hide();
                                                     // Tells the parent that the row's size has changed;
                                                     // the column of rows then measures its made rows
                                                     // again without the thumbnail.
                                                     updateGeometry();
                                                 }
                                             });
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    title_ = new LineLimitedText(plain(record_.title), titleFont(scale), titleLines, this);
    texts->addWidget(title_);
    detail_ =
        plainLabel(plain(clipboardDetail(record_, Formats::abbreviatedDateTime(record_.timestamp))),
                   detailFont(scale), this);
    detail_->setWordWrap(true);
    tint(*detail_, QPalette::WindowText, Theme::secondaryText);
    texts->addWidget(detail_);
    content->addLayout(texts, 1);

    copy_ = new QToolButton(this);
    copy_->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    copy_->setFocusPolicy(Qt::NoFocus);
    copy_->setFixedWidth(copyButtonWidth);
    setPlainToolTip(*copy_, translated("Copy again"));
    copy_->setAccessibleName(translated("Copy again"));
    tint(*copy_, QPalette::ButtonText, Theme::accent);
    keepSymbolIcon(*copy_, "doc.on.doc", 14, icons);
    row->addWidget(copy_, 0, Qt::AlignVCenter);
    connect(copy_, &QToolButton::clicked, this, [this] { memory_.copyAgain(record_); });
}

int ClipboardHistoryRow::estimatedHeight(const MemoryRecord& record, int width, qreal scale) {
    // The badge, the thumbnail and the copy button beside the texts, as the constructor lays
    // them out.
    constexpr int margins = 2 * rowMargin;
    const bool image = ClipboardImages::isImageClip(record);
    // What is left for the texts after the margins, the badge, the copy button and the gaps on
    // both sides of the texts. At a width of 400 that is 400 - 20 - 26 - 16 - 24 = 314, or 236
    // with a thumbnail, which takes 70 and one more gap of 8. The floor of 1 keeps a very narrow
    // view from giving a zero or negative width.
    const int textWidth =
        std::max(1, width - margins - badgeSide - 2 * partSpacing - copyButtonWidth -
                        (image ? thumbnailBox.width() + partSpacing : 0));
    // The title's lines as the row breaks them: a title that wraps at words takes more lines
    // than its advance over the width says.
    const int lines =
        wrappedLines(plain(record.title), titleFont(scale), textWidth, titleLines).count;
    // The detail wraps where the application's name makes it long.
    WrappedTextHeight wrapped;
    const int detailHeight = wrapped.at(
        detailFont(scale),
        plain(clipboardDetail(record, Formats::abbreviatedDateTime(record.timestamp))), textWidth);
    const qreal texts = linesHeight(titleFont(scale), lines) + textSpacing + detailHeight;
    // The parts stand side by side, so the tallest decides. Texts 40.2 high give 41 + 20 = 61
    // without an image, and 50 + 20 = 70 beside a thumbnail.
    const qreal content =
        std::max({qreal(badgeSide), image ? qreal(thumbnailBox.height()) : 0, texts});
    return static_cast<int>(std::ceil(content)) + margins;
}

void ClipboardHistoryRow::setSelected(bool selected) {
    // Selection changes colours and not size, so a repaint is enough and no layout is asked for.
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

bool ClipboardHistoryRow::event(QEvent* event) {
    // An event that says nothing about hovering gives no value and leaves the state alone. The
    // event still goes on to the base class.
    if (const std::optional<bool> hovered = hoverAfter(*event); hovered && *hovered != hovered_) {
        hovered_ = *hovered;
        update();
    }
    return QWidget::event(event);
}

void ClipboardHistoryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ClipboardRowLook look = clipboardRowLook(selected_, hovered_);
    const QColor accent = Theme::accent.resolve(*this);
    const QColor fill = withOpacity(accent, look.fillOpacity);
    // Both colours are part of the key below, so cards in different states or accents do not share
    // one. Anything else the drawing comes to depend on must join the key.
    const QColor border = withOpacity(accent, look.borderOpacity);
    // The curve and its antialiased border end within two pixels past the radius.
    paintSliced(painter, rect(), cardRadius + 2,
                QStringLiteral("clipboard-card/") + colourKey(fill) + '/' + colourKey(border),
                [&](QPainter& card, const QRectF& box) {
                    QPainterPath shape;
                    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius,
                                         cardRadius);
                    card.fillPath(shape, fill);
                    card.setPen(QPen(border, 1));
                    card.drawPath(shape);
                });
}

void ClipboardHistoryRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && select_) {
        // The callback may replace the list's rows, this one included. The column deletes rows
        // later, not at once, so the handler can still return.
        select_();
    }
    event->accept();
}

void ClipboardHistoryRow::contextMenuEvent(QContextMenuEvent* event) {
    // The popup does not block, so the menu must outlive this call: it lives on the heap and
    // deletes itself on closing, or goes with the row if that is destroyed first.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addClipboardActions(*menu, memory_, record_);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace kestrune
