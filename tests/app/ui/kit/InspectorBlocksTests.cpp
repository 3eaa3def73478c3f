/*
 * Checks the building blocks of an inspector pane, namely fields, painted texts and notes,
 * together with the empty state and plain tooltips. Fields are resized to the height they report
 * for a width and then asked for their rectangles, while blocks with a Qt layout go through a
 * helper that shows them and forces the layout. Expected heights come from the font's own metrics
 * or from comparing two widths, so they do not hang on an installed font. A thread through the
 * file is that data containing markup must reach the user as written.
 */
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/InspectorNote.h"
#include "app/ui/kit/PaintedText.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"

#include "support/RecordingIcons.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The widget must have a layout. Activating it at once sets the children's geometry without
// waiting for the event loop, so the tests can read positions right away.
void laidOut(QWidget& widget, QSize size) {
    widget.resize(size);
    widget.show();
    widget.layout()->activate();
}

TEST(InspectorFieldTest, ALongTitleWrapsInItsColumnAndTheValueKeepsTheRest) {
    InspectorField field(QStringLiteral("Location of the configuration file that changed"),
                         QStringLiteral("/etc/systemd/system/multi-user.target.wants/a-very-long-"
                                        "unit-name.service and some more words to wrap"),
                         false);
    field.resize(400, field.heightForWidth(400));

    const QRect title = field.titleRect();
    const QRect value = field.valueRect();
    EXPECT_EQ(title.width(), 126);
    EXPECT_EQ(title.x(), 0);
    EXPECT_EQ(value.x(), 126 + 12);
    // QRect's right edge is inclusive, so a value that fills the 400-wide row ends at 399.
    EXPECT_EQ(value.right(), 399);
    // At least two lines are expected; the 1 taken off allows for rounding to whole pixels.
    EXPECT_GT(title.height(), 2 * QFontMetricsF(field.titleFont()).height() - 1);
    EXPECT_GT(value.height(), 2 * QFontMetricsF(field.valueFont()).height() - 1);
    EXPECT_EQ(value.y(), 8);
    // The first lines share their baseline.
    EXPECT_NEAR(title.y() + QFontMetricsF(field.titleFont()).ascent(),
                value.y() + QFontMetricsF(field.valueFont()).ascent(), 1);
    // Eight below the taller text, then the hairline.
    EXPECT_EQ(field.height(), std::max(title.bottom(), value.bottom()) + 1 + 8 + 1);
    // A narrower row wraps the value further and grows.
    EXPECT_GT(field.heightForWidth(260), field.heightForWidth(400));
}

TEST(InspectorFieldTest, TheLeastWidthIsTheTitleColumnAndAWiderFontLaysOutAgain) {
    InspectorField field(QStringLiteral("Source"),
                         QStringLiteral("a configuration b ").repeated(4).trimmed(), false);
    // A word wider than the value's column breaks inside, so the row asks for no more.
    EXPECT_EQ(field.minimumSizeHint().width(), 126 + 12);
    // At 260 the value has 260 − 138 = 122 to wrap in, narrow enough for the extra letter spacing
    // to cost more lines.
    const int height = field.heightForWidth(260);
    const QSize hint = field.sizeHint();
    // The widget's font reaches the texts in what their own fonts leave open, such as spacing.
    QFont wider = field.font();
    wider.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    field.setFont(wider);
    EXPECT_GT(field.heightForWidth(260), height);
    EXPECT_GT(field.sizeHint().width(), hint.width());
}

TEST(InspectorFieldTest, ValuesCanBeSelectedTitlesCannotAndMarkupStaysText) {
    InspectorField field(QStringLiteral("<b>Name</b>"), QStringLiteral("<i>report</i> & co"),
                         false);
    field.resize(400, field.heightForWidth(400));
    EXPECT_EQ(field.titleText(), QStringLiteral("<b>Name</b>"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("<b>Name</b>"));
    // Assistive tools get the title as the name and the value as the description, both with their
    // markup characters intact.
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("<i>report</i> & co"));
    // Selection is made ready when the pointer comes, so a long column of values stays cheap.
    EXPECT_EQ(field.valueLabel(), nullptr);
    QEvent enter(QEvent::Enter);
    // sendEvent delivers the event before it returns, so the label can be checked on the next line
    // without a real pointer.
    QCoreApplication::sendEvent(&field, &enter);
    QLabel* value = field.valueLabel();
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(value->textFormat(), Qt::PlainText);
    EXPECT_EQ(value->text(), QStringLiteral("<i>report</i> & co"));
    // The label sits exactly where the value is painted, so the text does not jump when the
    // pointer arrives.
    EXPECT_EQ(value->geometry(), field.valueRect());
    // The title is never a label of its own, so it cannot be selected.
    EXPECT_EQ(field.findChildren<QLabel*>().size(), 1);
}

TEST(InspectorFieldTest, TheCaptionFormShowsTheTitleInSpacedCapitalsAboveTheValue) {
    InspectorField field(QStringLiteral("Bundle identifier"), QStringLiteral("org.example.App"),
                         true);
    field.resize(300, field.heightForWidth(300));
    EXPECT_EQ(field.titleText(), QStringLiteral("BUNDLE IDENTIFIER"));
    // Qt keeps letter spacing in 64ths of a pixel.
    EXPECT_NEAR(field.titleFont().letterSpacing(), 0.4, 1.0 / 64);
    EXPECT_EQ(field.titleFont().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(field.titleRect().y(), 0);
    // The value starts 5 below the title; the 1 again turns the inclusive bottom into the first
    // free row.
    EXPECT_EQ(field.valueRect().y(), field.titleRect().bottom() + 1 + 5);
    // No hairline and no inset below the value.
    EXPECT_EQ(field.height(), field.valueRect().bottom() + 1);
    EXPECT_EQ(field.titleColour(), Theme::secondaryText.resolve(field));
}

TEST(PaintedTextTest, WrapsAsALabelTakesItsColourWithoutAPaletteAndStaysPlain) {
    const QString words = QStringLiteral("<b>Sizes</b> are logical & may differ. ").repeated(3);
    PaintedText text(words, Typography::secondary(), Theme::secondaryText);
    // The label has no parent to own it, so the test deletes it after the comparison.
    QLabel* label = plainLabel(words, Typography::secondary(), nullptr);
    // The three widths go from heavy wrapping to little, and the painted text must break its lines
    // as a real label does at each.
    for (const int width : {90, 150, 400}) {
        EXPECT_EQ(text.heightForWidth(width), label->heightForWidth(width)) << width;
    }
    delete label;
    EXPECT_EQ(text.colour(), Theme::secondaryText.resolve(text));
    // The colour is resolved without giving the widget a palette of its own, so it goes on
    // inheriting its parent's.
    EXPECT_FALSE(text.testAttribute(Qt::WA_SetPalette));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&text);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), words);

    PaintedText plain(QStringLiteral("Plain"), Typography::body(), std::nullopt);
    // Without a tint the text falls back to the palette's normal text colour.
    EXPECT_EQ(plain.colour(), plain.palette().color(QPalette::WindowText));
}

TEST(InspectorNoteTest, TheTextIsPlainSelectableAndSpacedThreeMoreBetweenLines) {
    InspectorNote note(QStringLiteral("Why this matters"),
                       QStringLiteral("Sizes are <b>logical</b> & may differ."));
    EXPECT_EQ(note.titleLabel()->text(), QStringLiteral("WHY THIS MATTERS"));
    NoteText& text = *note.textView();
    EXPECT_EQ(text.toPlainText(), QStringLiteral("Sizes are <b>logical</b> & may differ."));
    EXPECT_TRUE(text.isReadOnly());
    EXPECT_TRUE(text.textInteractionFlags() & Qt::TextSelectableByMouse);
    const QTextBlockFormat format = text.document()->firstBlock().blockFormat();
    // With this type the height is a distance added between lines, so 3 means three more pixels
    // and not a line three high.
    EXPECT_EQ(format.lineHeightType(), QTextBlockFormat::LineDistanceHeight);
    EXPECT_EQ(format.lineHeight(), 3);
}

TEST(InspectorNoteTest, ALongNoteGrowsTallerInANarrowPane) {
    InspectorNote note(QStringLiteral("Note"),
                       QStringLiteral("Changes between observations are not exact activity "
                                      "timestamps. ")
                           .repeated(4));
    const int wide = note.textView()->heightForWidth(600);
    const int narrow = note.textView()->heightForWidth(150);
    EXPECT_GT(narrow, wide);
    laidOut(note, QSize(150, 600));
    // The view may end up taller than it needs at 150, since the pane is 600 high, but never
    // shorter, which would cut the text off.
    EXPECT_GE(note.textView()->height(), narrow);
}

TEST(WorkspaceEmptyStateTest, CentresItsStackAndWrapsALongDetailAtThreeHundredFifty) {
    RecordingIcons icons;
    const QString longDetail =
        QStringLiteral("No event of this kind has been recorded yet. ").repeated(4);
    WorkspaceEmptyState state("clock", QStringLiteral("Waiting for a New Observation"), longDetail,
                              Theme::accent, nullptr, icons);
    laidOut(state, QSize(800, 600));

    // The long detail is wider than 350, so it takes the full limit even though the pane offers
    // 800.
    EXPECT_EQ(state.detailLabel()->width(), 350);
    EXPECT_NEAR(state.detailLabel()->geometry().center().x(), 400, 1);
    EXPECT_NEAR(state.titleLabel()->geometry().center().x(), 400, 1);
    EXPECT_NEAR(state.symbolView()->geometry().center().x(), 400, 1);
    EXPECT_TRUE(state.detailLabel()->alignment() & Qt::AlignHCenter);
    const int top = state.symbolView()->y();
    const int bottom = state.detailLabel()->geometry().bottom();
    // The space above the symbol must match the space below the detail. The 1 accounts for the
    // inclusive bottom, and the tolerance of 2 for rounding.
    EXPECT_NEAR(top, 600 - bottom - 1, 2);
}

TEST(WorkspaceEmptyStateTest, AShortDetailStaysOnOneLineAndASmallPaneKeepsTheInset) {
    RecordingIcons icons;
    WorkspaceEmptyState state("doc.on.doc", QStringLiteral("No Recent Files"),
                              QStringLiteral("Nothing yet."), Theme::accent, nullptr, icons);
    EXPECT_LT(state.detailLabel()->sizeHint().width(), 350);
    // At its own size: below it the title, then the detail, give way and wrap.
    laidOut(state, state.sizeHint());
    EXPECT_GE(state.symbolView()->y(), 24);
    EXPECT_GE(state.detailLabel()->x(), 24);
    EXPECT_NEAR(state.detailLabel()->height(), QFontMetricsF(state.detailLabel()->font()).height(),
                2);

    laidOut(state, QSize(160, 400));
    // An inset of 24 on both sides leaves 160 − 48 = 112, so the pane's width limits the detail
    // here and not 350.
    EXPECT_LE(state.detailLabel()->width(), 160 - 48);
    EXPECT_GE(state.detailLabel()->x(), 24);

    // Grabbing paints the view at once. The last entry is then read, because showing the widget
    // may already have recorded others.
    state.symbolView()->grab();
    ASSERT_FALSE(icons.drawn.empty());
    EXPECT_EQ(icons.drawn.back().name, "doc.on.doc");
    EXPECT_EQ(icons.drawn.back().size, 26);
}

TEST(ToolTipTest, DataInATooltipIsShownAsWritten) {
    const QString tip = plainToolTip(QStringLiteral("<b>a & b</b>\nline"));
    // Qt has to take the text for rich text, since the escaped markup would otherwise show its
    // entities.
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    // Each line is wrapped in its own pair of direction isolates, U+2068 and U+2069, so
    // right-to-left data cannot reorder its surroundings; the line break survives between the
    // pairs.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(),
              QStringLiteral("\u2068<b>a & b</b>\u2069\n\u2068line\u2069"));
    // An empty text stays empty instead of becoming markup around nothing, and Qt shows no tooltip
    // for an empty string.
    EXPECT_EQ(plainToolTip(QString()), QString());

    // A sentence stays on one line however narrow Qt lays the tooltip out.
    QTextDocument document;
    document.setHtml(plainToolTip(QStringLiteral("Toggle Applications in the timeline filter")));
    // A width of 60 is far less than the sentence needs, so ordinary text would wrap here.
    document.setTextWidth(60);
    EXPECT_EQ(document.lineCount(), 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
