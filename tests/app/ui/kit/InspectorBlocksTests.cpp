#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/InspectorNote.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/WorkspaceEmptyState.h"

#include "support/RecordingIcons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

void laidOut(QWidget& widget, QSize size) {
    widget.resize(size);
    widget.show();
    widget.layout()->activate();
}

int baseline(const QLabel& label) {
    return label.y() + label.contentsMargins().top() +
           static_cast<int>(std::lround(QFontMetricsF(label.font()).ascent()));
}

TEST(InspectorFieldTest, ALongTitleWrapsInItsColumnAndTheValueKeepsTheRest) {
    InspectorField field(QStringLiteral("Location of the configuration file that changed"),
                         QStringLiteral("/etc/systemd/system/multi-user.target.wants/a-very-long-"
                                        "unit-name.service and some more words to wrap"),
                         false);
    laidOut(field, QSize(400, 200));

    QLabel& title = *field.titleLabel();
    QLabel& value = *field.valueLabel();
    EXPECT_EQ(title.width(), 126);
    EXPECT_EQ(title.x(), 0);
    EXPECT_EQ(value.x(), 126 + 12);
    EXPECT_EQ(value.geometry().right(), 399);
    EXPECT_GT(title.height(), 2 * QFontMetricsF(title.font()).height() - 1);
    EXPECT_EQ(title.y(), 8);
    // The first lines share their baseline.
    EXPECT_NEAR(baseline(title), baseline(value), 1);
}

TEST(InspectorFieldTest, ValuesCanBeSelectedTitlesCannotAndMarkupStaysText) {
    InspectorField field(QStringLiteral("<b>Name</b>"), QStringLiteral("<i>report</i> & co"),
                         false);
    EXPECT_EQ(field.titleLabel()->textInteractionFlags() & Qt::TextSelectableByMouse, 0);
    // Selection is made ready when the pointer comes, so a long column of values stays cheap.
    EXPECT_EQ(field.valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse, 0);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(field.valueLabel(), &enter);
    EXPECT_TRUE(field.valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(field.valueLabel()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(field.valueLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(field.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(field.valueLabel()->text(), QStringLiteral("<i>report</i> & co"));
}

TEST(InspectorFieldTest, TheCaptionFormShowsTheTitleInSpacedCapitalsAboveTheValue) {
    InspectorField field(QStringLiteral("Bundle identifier"), QStringLiteral("org.example.App"),
                         true);
    laidOut(field, QSize(300, 100));
    EXPECT_EQ(field.titleLabel()->text(), QStringLiteral("BUNDLE IDENTIFIER"));
    // Qt keeps letter spacing in 64ths of a pixel.
    EXPECT_NEAR(field.titleLabel()->font().letterSpacing(), 0.4, 1.0 / 64);
    EXPECT_EQ(field.titleLabel()->font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(field.valueLabel()->y(), field.titleLabel()->geometry().bottom() + 1 + 5);
    EXPECT_EQ(field.titleLabel()->palette().color(QPalette::WindowText),
              Theme::secondaryText.resolve(field));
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
    EXPECT_GE(note.textView()->height(), narrow);
}

TEST(WorkspaceEmptyStateTest, CentresItsStackAndWrapsALongDetailAtThreeHundredFifty) {
    RecordingIcons icons;
    const QString longDetail =
        QStringLiteral("No event of this kind has been recorded yet. ").repeated(4);
    WorkspaceEmptyState state("clock", QStringLiteral("Waiting for a New Observation"), longDetail,
                              Theme::accent, nullptr, icons);
    laidOut(state, QSize(800, 600));

    EXPECT_EQ(state.detailLabel()->width(), 350);
    EXPECT_NEAR(state.detailLabel()->geometry().center().x(), 400, 1);
    EXPECT_NEAR(state.titleLabel()->geometry().center().x(), 400, 1);
    EXPECT_NEAR(state.symbolView()->geometry().center().x(), 400, 1);
    EXPECT_TRUE(state.detailLabel()->alignment() & Qt::AlignHCenter);
    const int top = state.symbolView()->y();
    const int bottom = state.detailLabel()->geometry().bottom();
    EXPECT_NEAR(top, 600 - bottom - 1, 2);
}

TEST(WorkspaceEmptyStateTest, AShortDetailStaysOnOneLineAndASmallPaneKeepsTheInset) {
    RecordingIcons icons;
    WorkspaceEmptyState state("doc.on.doc", QStringLiteral("No Recent Files"),
                              QStringLiteral("Nothing yet."), Theme::accent, nullptr, icons);
    EXPECT_LT(state.detailLabel()->sizeHint().width(), 350);
    laidOut(state, state.minimumSizeHint());
    EXPECT_GE(state.symbolView()->y(), 24);
    EXPECT_GE(state.detailLabel()->x(), 24);
    EXPECT_NEAR(state.detailLabel()->height(), QFontMetricsF(state.detailLabel()->font()).height(),
                2);

    laidOut(state, QSize(160, 400));
    EXPECT_LE(state.detailLabel()->width(), 160 - 48);
    EXPECT_GE(state.detailLabel()->x(), 24);

    state.symbolView()->grab();
    ASSERT_FALSE(icons.drawn.empty());
    EXPECT_EQ(icons.drawn.back().name, "doc.on.doc");
    EXPECT_EQ(icons.drawn.back().size, 26);
}

TEST(ToolTipTest, DataInATooltipIsShownAsWritten) {
    const QString tip = plainToolTip(QStringLiteral("<b>a & b</b>\nline"));
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(),
              QStringLiteral("<b>a & b</b>\nline"));
    EXPECT_EQ(plainToolTip(QString()), QString());

    // A sentence stays on one line however narrow Qt lays the tooltip out.
    QTextDocument document;
    document.setHtml(plainToolTip(QStringLiteral("Toggle Applications in the timeline filter")));
    document.setTextWidth(60);
    EXPECT_EQ(document.lineCount(), 1);
}

} // namespace
} // namespace kestrune
