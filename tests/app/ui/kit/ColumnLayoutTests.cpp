/*
 * Checks that remembered text and column heights match what a fresh measurement gives, and that
 * scroll areas built on them settle at the right size. It works upward: one text measure, then
 * labels that keep such measures, then a column layout compared with a plain QVBoxLayout, and last
 * a column inside a scroll area. Each of the first three has an uncached counterpart as reference,
 * so no font-dependent height is written down. The scroll tests wait for a condition because sizes
 * settle over several events.
 */
#include "app/ui/kit/CachedColumnLayout.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/ScrollColumnFit.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/kit/WrappedText.h"

#include "support/WaitUntil.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString longText = QStringLiteral("words that wrap at narrow widths, ").repeated(6);

TEST(WrappedTextHeightTest, EveryWidthGivesTheHeightALayoutThere) {
    const QFont font = Typography::body();
    QFont italic = font;
    italic.setItalic(true);
    const struct {
        QFont font;
        QString text;
    } cases[] = {
        {font, QString()},
        {font, QStringLiteral("App 12")},
        {italic, QStringLiteral("fff")},
        {font, QStringLiteral("first line\nsecond line that is longer")},
        {font, longText},
        {italic, longText},
    };
    for (const auto& [font, text] : cases) {
        // One measure serves all the widths of a case, so an answer kept from an earlier width can
        // be caught when it is wrongly reused for a later one.
        WrappedTextHeight height;
        // Wide to narrow and back, as a scroll area and a window being resized ask.
        for (int width : {600, 400, 399, 398, 250, 120, 40, 0, 41, 121, 251, 399, 601}) {
            EXPECT_EQ(height.at(font, text, width), labelTextSize(font, text, width).height())
                << text.toStdString() << " at " << width;
        }
        // The largest widget width leaves the text practically unlimited room, so this is its
        // width without wrapping. One pixel to either side can decide whether a line breaks, so
        // every width within 8 of it is checked.
        const int natural = labelTextSize(font, text, QWIDGETSIZE_MAX).width();
        for (int width = std::max(0, natural - 8); width <= natural + 8; ++width) {
            EXPECT_EQ(height.at(font, text, width), labelTextSize(font, text, width).height())
                << text.toStdString() << " at " << width;
        }
    }
}

// One measure kept across texts and fonts, as a label keeps it across setText and setFont.
TEST(WrappedTextHeightTest, FollowsTheTextAndFontItIsGiven) {
    const QFont font = Typography::body();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 2);
    // Between steps the text alone changes, then the font alone, then the text to empty, then both
    // at once. The last two steps return to pairs measured before, with other measures in between.
    const struct {
        QFont font;
        QString text;
    } steps[] = {
        {font, QStringLiteral("App 12")}, {font, longText},  {larger, longText},
        {larger, QString()},              {font, longText},  {font, QStringLiteral("App 12")},
    };
    WrappedTextHeight height;
    for (const auto& [font, text] : steps) {
        EXPECT_EQ(height.naturalWidth(font, text), naturalLabelWidth(font, text))
            << text.toStdString() << " at " << font.pointSizeF();
        for (int width : {600, 120, 40}) {
            EXPECT_EQ(height.at(font, text, width), labelTextSize(font, text, width).height())
                << text.toStdString() << " at " << font.pointSizeF() << ", " << width;
        }
    }
}

// The kit's wrapped labels keep their measures; a new text or font is measured again, as a label
// made with it measures it.
TEST(WrappedLabelTest, MeasuresFollowANewTextAndFont) {
    using Make = std::function<QLabel*(const QString& text, QWidget& parent)>;
    const struct {
        const char* name;
        Make make;
    } labels[] = {
        {"plain label",
         [](const QString& text, QWidget& parent) {
             return plainLabel(text, Typography::body(), &parent);
         }},
        {"empty state's title",
         [](const QString& text, QWidget& parent) {
             return (new WorkspaceEmptyState("clock", text, QStringLiteral("Detail"),
                                             Theme::secondaryText, &parent))
                 ->titleLabel();
         }},
    };
    QFont larger = Typography::body();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    for (const auto& [name, make] : labels) {
        QWidget parent;
        QLabel* label = make(QStringLiteral("short"), parent);
        // Measured first as it was made.
        label->sizeHint();
        for (int width : {300, 120}) {
            label->heightForWidth(width);
        }
        label->setText(longText);
        QWidget freshParent;
        // This label never held the short text, so its measures can't be left over from one.
        QLabel* fresh = make(longText, freshParent);
        EXPECT_EQ(label->sizeHint(), fresh->sizeHint()) << name;
        for (int width : {300, 120}) {
            EXPECT_EQ(label->heightForWidth(width), fresh->heightForWidth(width))
                << name << " at " << width;
        }
        const int smaller = label->heightForWidth(120);
        label->setFont(larger);
        fresh->setFont(larger);
        // Doubling the font must make the same text taller at the same width. Comparing with the
        // fresh label alone would miss the case where both kept their old height.
        EXPECT_GT(label->heightForWidth(120), smaller) << name;
        EXPECT_EQ(label->sizeHint(), fresh->sizeHint()) << name;
        for (int width : {300, 120}) {
            EXPECT_EQ(label->heightForWidth(width), fresh->heightForWidth(width))
                << name << " at " << width;
        }
    }
}

// Labels that wrap, so that the heights depend on the width.
void addTexts(QBoxLayout& layout, QWidget& parent, int count) {
    for (int i = 0; i < count; ++i) {
        // Long and short texts alternate, starting with a long one, so item 1 of a filled layout
        // is a short label. A later step relies on that when it makes this row grow.
        layout.addWidget(plainLabel(i % 2 == 0 ? longText : QStringLiteral("short"),
                                    Typography::body(), &parent));
    }
}

TEST(CachedColumnLayoutTest, GivesTheHeightsOfABoxLayoutAndFollowsWhatItHolds) {
    QWidget cachedParent;
    QWidget plainParent;
    auto* cached = new CachedColumnLayout(&cachedParent);
    auto* plain = new QVBoxLayout(&plainParent);
    addTexts(*cached, cachedParent, 6);
    addTexts(*plain, plainParent, 6);
    // Compares both height queries at each width. The second round asks again for widths whose
    // answers may have been dropped, and 300 also comes twice within a round.
    const auto same = [&] {
        // More widths than kept, asked over again.
        for (int round = 0; round < 2; ++round) {
            for (int width : {500, 300, 200, 150, 120, 300}) {
                EXPECT_EQ(cached->heightForWidth(width), plain->heightForWidth(width)) << width;
                EXPECT_EQ(cached->minimumHeightForWidth(width),
                          plain->minimumHeightForWidth(width))
                    << width;
            }
        }
    };
    same();
    // The comparison before this has already asked for width 300, so adding rows has to discard
    // that answer; a stale one would fail the check for growth.
    const int before = cached->heightForWidth(300);
    addTexts(*cached, cachedParent, 3);
    addTexts(*plain, plainParent, 3);
    EXPECT_GT(cached->heightForWidth(300), before);
    same();
    // A row that changes its own size tells the layout through its parent.
    for (QLayout* layout : {static_cast<QLayout*>(cached), static_cast<QLayout*>(plain)}) {
        qobject_cast<QLabel*>(layout->itemAt(1)->widget())->setText(longText + longText);
    }
    same();
}

// A shown scroll area whose column holds the given number of wrapping fields. The stretch at the
// end takes spare height, so a few rows keep their own height instead of being pulled apart.
// Setting the column as the area's widget hands over its ownership, so it is never deleted here.
struct Scrolling {
    explicit Scrolling(int rows) {
        area.setWidgetResizable(true);
        auto* layout = new CachedColumnLayout(column);
        for (int i = 0; i < rows; ++i) {
            layout->addWidget(new InspectorField(QStringLiteral("Title"), longText, false, column));
        }
        layout->addStretch(1);
        area.setWidget(column);
        keepScrollColumnFitted(area);
        area.resize(380, 500);
        area.show();
    }

    QScrollArea area;
    QWidget* column = new QWidget;
};

TEST(ScrollColumnFitTest, TheBarShowsExactlyWhenTheColumnIsTallerThanTheArea) {
    for (int rows : {1, 40}) {
        Scrolling shown(rows);
        const bool tall = rows > 1;
        // Waiting for the bar alone isn't enough. When the bar appears it can narrow the viewport,
        // which wraps the text again and changes the column's height, so the widths must agree
        // too.
        ASSERT_TRUE(waitUntil([&] {
            return shown.area.verticalScrollBar()->isVisible() == tall &&
                   shown.column->width() == shown.area.viewport()->width();
        })) << rows;
        // As tall as the rows at the column's width, and no taller than needed.
        const int needed = shown.column->heightForWidth(shown.column->width());
        // One row needs less than the viewport, so the column fills the viewport; forty rows need
        // more, so the column takes their height.
        EXPECT_EQ(shown.column->height(), std::max(needed, shown.area.viewport()->height()));
        const auto* last = shown.column->findChildren<InspectorField*>().back();
        EXPECT_EQ(last->height(), last->heightForWidth(last->width()));
        EXPECT_LE(last->geometry().bottom(), shown.column->height());
    }
}

TEST(ScrollColumnFitTest, RowsComingLaterAndANarrowerAreaKeepTheColumnFitted) {
    Scrolling shown(1);
    ASSERT_TRUE(waitUntil([&] { return shown.column->height() > 0; }));
    EXPECT_FALSE(shown.area.verticalScrollBar()->isVisible());
    auto* layout = qobject_cast<QBoxLayout*>(shown.column->layout());
    for (int i = 0; i < 40; ++i) {
        // Inserting at 0 keeps the new rows ahead of the stretch, which has to stay last.
        layout->insertWidget(
            0, new InspectorField(QStringLiteral("Title"), longText, false, shown.column));
    }
    ASSERT_TRUE(waitUntil([&] { return shown.area.verticalScrollBar()->isVisible(); }));
    // A narrower area wraps the text into more lines, so the column must grow in height while it
    // shrinks in width.
    shown.area.resize(260, 500);
    ASSERT_TRUE(waitUntil([&] {
        return shown.column->width() == shown.area.viewport()->width() &&
               shown.column->height() == shown.column->heightForWidth(shown.column->width());
    }));
    // The end can be scrolled to.
    QScrollBar* bar = shown.area.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), shown.column->height() - shown.area.viewport()->height());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
