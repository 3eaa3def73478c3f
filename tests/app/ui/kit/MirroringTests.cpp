/*
 * Checks that painted widgets swap sides when the layout direction turns right to left. Plain
 * rectangles and arrows are compared with fixed expected values; rows, buttons and switches are
 * laid out or painted in both directions and judged by which half their parts land in. Icons go to
 * a recorder that keeps each drawn symbol's rectangle and whether it was turned over, so most
 * checks need no pixels. Only the wrapped text is searched for in the image itself.
 */
#include "app/ui/kit/Mirroring.h"

#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AppearanceSwitch.h"
#include "app/ui/kit/CompactEventRow.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/WrappedText.h"
#include "core/journal/Event.h"
#include "support/RecordingIcons.h"
#include "support/ScriptedAppearance.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// One fixed moment serves both the sample event and the row built from it, so neither reads the
// clock.
constexpr Date noon = Date(800'000'000);

// The symbol name "doc" is what the history row test later looks up among the recorded icons.
Event sampleEvent() {
    Event made;
    made.id = "e";
    made.timestamp = noon;
    made.title = "Editor Installed";
    made.subtitle = "/usr/share/applications/editor.desktop";
    made.category = EventCategory::applications;
    made.symbol = "doc";
    return made;
}

TEST(MirroringTest, ARectLaidOutFromTheLeftIsMirroredAcrossItsBoundsRightToLeft) {
    // The bounds start at 10, not 0, so a mirror that forgets the offset fails. The new left is
    // bounds.left + bounds.right - rect.right: 10 + 110 - 40 = 80, and for the half pixel case 10
    // + 110 - 60.5 = 59.5.
    const QRectF bounds(10, 0, 100, 20);
    const struct {
        Qt::LayoutDirection direction;
        QRectF rect;
        QRectF placed;
    } cases[] = {
        {Qt::LeftToRight, QRectF(10, 2, 30, 5), QRectF(10, 2, 30, 5)},
        {Qt::RightToLeft, QRectF(10, 2, 30, 5), QRectF(80, 2, 30, 5)},
        {Qt::RightToLeft, QRectF(50.5, 0, 10, 20), QRectF(59.5, 0, 10, 20)},
        {Qt::RightToLeft, bounds, bounds},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visualRectF(c.direction, bounds, c.rect), c.placed) << c.rect.left();
    }
}

TEST(MirroringTest, ADisclosureArrowPointsTheWayTheTextReadsUntilOpen) {
    EXPECT_EQ(disclosureArrow(false, Qt::LeftToRight), Qt::RightArrow);
    EXPECT_EQ(disclosureArrow(false, Qt::RightToLeft), Qt::LeftArrow);
    EXPECT_EQ(disclosureArrow(true, Qt::RightToLeft), Qt::DownArrow);

    DisclosureGroup group(QStringLiteral("Details"),
                          [](QWidget* parent) { return new QWidget(parent); });
    EXPECT_EQ(group.toggle()->arrowType(), Qt::RightArrow);
    // The group already exists when its direction changes, so the arrow must follow the change and
    // not only be chosen on construction.
    group.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(group.toggle()->arrowType(), Qt::LeftArrow);
    group.setExpanded(true);
    EXPECT_EQ(group.toggle()->arrowType(), Qt::DownArrow);
    // Closing again has to return to the mirrored arrow, not to the left to right one.
    group.setExpanded(false);
    EXPECT_EQ(group.toggle()->arrowType(), Qt::LeftArrow);
}

// A history row right to left: its symbol at the right edge, its chevron turned to point left at
// the left edge, where paint() and symbolRect() agree.
TEST(MirroringTest, AHistoryRowRightToLeftHasItsSymbolAtTheRightAndItsChevronAtTheLeft) {
    const Event event = sampleEvent();
    QStandardItemModel rows(1, 1);
    // The model holds only the event's address as a number, so the event must stay alive and in
    // place for as long as the rows are painted.
    rows.setData(rows.index(0, 0), QVariant::fromValue(reinterpret_cast<quintptr>(&event)),
                 EventRowRole::event);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // A new recorder for each direction keeps the lookups below from finding a symbol drawn in
        // the round before.
        RecordingIcons icons;
        EventRowDelegate delegate(nullptr, icons);
        delegate.setRowWidth(400);
        QStyleOptionViewItem option;
        option.direction = direction;
        // The row takes the size the delegate asks for, which is why the row width is set first.
        option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, rows.index(0, 0)));
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // The direction is given to the painter as well as to the option, since a painter on
            // an image does not take it from the option.
            painter.setLayoutDirection(direction);
            delegate.paint(&painter, option, rows.index(0, 0));
        }
        const bool rightToLeft = direction == Qt::RightToLeft;
        const QRectF symbol = delegate.symbolRect(option, rows.index(0, 0));
        const qreal middle = option.rect.width() / 2.0;
        EXPECT_EQ(symbol.center().x() > middle, rightToLeft) << direction;
        const RecordingIcons::Drawn* glyph = icons.drawnAs("doc");
        ASSERT_NE(glyph, nullptr);
        // Ties the two methods together: the symbol must be painted inside the rectangle that
        // symbolRect() reports.
        EXPECT_TRUE(symbol.contains(glyph->rect.center())) << direction;
        const RecordingIcons::Drawn* chevron = icons.drawnAs("chevron.right");
        ASSERT_NE(chevron, nullptr) << direction;
        EXPECT_EQ(chevron->rect.center().x() < middle, rightToLeft) << direction;
        // Right to left, the chevron is drawn turned over: it points left.
        EXPECT_EQ(chevron->turnedOver, rightToLeft) << direction;
    }
}

TEST(MirroringTest, ACompactRowRightToLeftHasItsTimeAtTheRightAndItsTextLeftOfTheSymbol) {
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    RecordingIcons icons;
    CompactEventRow row(sampleEvent(), noon, *utc, nullptr, icons);
    row.resize(400, row.heightForWidth(400));
    // A copy, so it keeps the left to right places after the row is turned round.
    const CompactEventRowLayout leftToRight = row.rowLayout();
    row.setLayoutDirection(Qt::RightToLeft);
    const CompactEventRowLayout rightToLeft = row.rowLayout();
    EXPECT_DOUBLE_EQ(leftToRight.time.left(), 0);
    EXPECT_DOUBLE_EQ(rightToLeft.time.right(), 400);
    EXPECT_LT(rightToLeft.title.right(), rightToLeft.symbol.left());
    // From the left the order is title, symbol, time. The added pixel lets the symbol and time
    // touch or overlap by less than one.
    EXPECT_LT(rightToLeft.symbol.right(), rightToLeft.time.left() + 1);
    // Mirroring moves the title but must not change its room, or it could wrap differently in the
    // two directions.
    EXPECT_DOUBLE_EQ(rightToLeft.title.width(), leftToRight.title.width());
}

// The buttons' and the switch's symbols lead their titles, right to left at the right.
TEST(MirroringTest, PaintedSymbolsLeadTheirTitlesInEitherDirection) {
    ScriptedAppearance appearance;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rightToLeft = direction == Qt::RightToLeft;
        RecordingIcons icons;
        CompactToolbarButton toolbar(
            QStringLiteral("Check Now"), "arrow.clockwise",
            CompactButtonStyle{fixedColour(0xFFFFFF), fixedColour(0x000000), false, false}, nullptr,
            icons);
        ActionButton action(QStringLiteral("Export"));
        action.setSymbol("square.and.arrow.up", icons);
        AppearanceSwitch toggle(QStringLiteral("Appearance"), false, appearance, nullptr, icons);
        // The list's type is written out because pointers to three different classes do not deduce
        // a common one.
        for (QWidget* widget : std::initializer_list<QWidget*>{&toolbar, &action, &toggle}) {
            widget->setLayoutDirection(direction);
            // At least 160 wide, so that a symbol beside its title falls clearly into one half.
            widget->resize(widget->sizeHint().expandedTo(QSize(160, 28)));
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Paints the widget without showing it; the image is not read, as the recorder keeps
            // what the checks need.
            widget->render(&image);
        }
        // True only for a symbol that was drawn with its centre in the right half; one that was
        // not drawn gives false.
        const auto side = [](const RecordingIcons::Drawn* drawn, const QWidget& in) {
            return drawn && drawn->rect.center().x() > in.width() / 2.0;
        };
        EXPECT_EQ(side(icons.drawnAs("arrow.clockwise"), toolbar), rightToLeft) << direction;
        EXPECT_EQ(side(icons.drawnAs("square.and.arrow.up"), action), rightToLeft) << direction;
        // The sun, the first of the switch's two symbols, leads.
        EXPECT_EQ(side(icons.drawnAs("sun.max.fill"), toggle), rightToLeft) << direction;
        EXPECT_NE(side(icons.drawnAs("moon.stars.fill"), toggle), rightToLeft) << direction;
    }
}

// Wrapped text starts at the painter's leading edge: right to left, a short title ends at the
// rectangle's right.
TEST(MirroringTest, WrappedTextStartsAtTheLeadingEdge) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block, so it has finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            painter.setLayoutDirection(direction);
            painter.setPen(Qt::black);
            drawWrappedText(painter, QRectF(20, 0, 260, 40), QStringLiteral("Short"), 2);
        }
        // Both start beyond the opposite edge, so the first painted pixel sets them. If nothing is
        // painted they stay at 300 and -1, and the checks fail in either direction.
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The image began transparent, so any alpha, even that of a faint glyph edge,
                // belongs to the text.
                if (qAlpha(image.pixel(x, y)) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        if (direction == Qt::RightToLeft) {
            // 150 is the middle of the image, so the whole word must lie in the right half. The
            // rectangle ends at 20 + 260 = 280, and the six pixels down to 274 allow for space
            // beside the last letter.
            EXPECT_GT(left, 150);
            EXPECT_LE(right, 280);
            EXPECT_GE(right, 274);
        } else {
            // The same slack at the other side: the text starts between the rectangle's left edge
            // at 20 and 26.
            EXPECT_GE(left, 20);
            EXPECT_LE(left, 26);
            EXPECT_LT(right, 150);
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
