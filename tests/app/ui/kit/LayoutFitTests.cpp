/*
 * Puts real widgets into windows of several sizes and measures what comes out, first as geometry
 * and then as painted pixels. The fit tests lay a sheet, an empty state or an inspector out, wait
 * where the layout settles through the event loop, and then check that texts have the height they
 * need and nothing outgrows its room. The contrast tests paint controls into images over a known
 * background and compare colours there. Those tests switch the application-wide palette, which
 * their fixture puts back after each of them.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/inspector/EventDetail.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/InspectorPathActions.h"
#include "app/ui/kit/KitStyle.h"
#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/WindowFit.h"
#include "app/ui/kit/TrayIcon.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "support/LayoutChecks.h"
#include "support/RecordingIcons.h"
#include "support/RecordingPathServices.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

struct Width {
    int pixels;
};

// The smallest and middle widths leave an empty state's detail less than its 350 pixel limit, and
// the largest leaves more: less 24 at each side they give 172, 312 and 852.
const Width widths[] = {{220}, {360}, {900}};

// Joins the sentences with spaces into one paragraph without line breaks, so its height comes from
// wrapping alone. Numbering starts at 0: lines(2) ends with "1 of 2.".
QString lines(int count) {
    QStringList paragraph;
    for (int i = 0; i < count; ++i) {
        paragraph
            << QStringLiteral("A line of the sheet's longest content, %1 of %2.").arg(i).arg(count);
    }
    return paragraph.join(QLatin1Char(' '));
}

// A sheet's body as the sheets make it: a fixed-width column of wrapped texts above its commands.
QWidget* sheetBody(QLabel*& text, QPushButton*& cancel) {
    // The body starts without a parent; the test passes it to Sheet::setContent. The label and
    // button come back through the reference parameters, so a test can change the text and look
    // for the command later.
    auto* body = new QWidget;
    // 460 is the column's width, and the width checks at the end of the sheet test compare with
    // the same number, so the two change together.
    QVBoxLayout* column = SheetParts::column(*body, 460, 20, 12);
    column->addWidget(SheetParts::plain(QStringLiteral("Export History"), QFont(), body));
    text = SheetParts::plain(lines(2), QFont(), body);
    column->addWidget(text);
    cancel = SheetParts::button(QStringLiteral("Cancel"), body);
    // The commands are added apart from the column, which is why Cancel can stay in view while the
    // column scrolls.
    SheetParts::commands(*body)->addWidget(cancel);
    return body;
}

// The room a sheet has: the screen's width, and its window's height on the screen, each less the
// sheet's frame.
QSize room(const Sheet& sheet, const QWidget& window) {
    // The window limits only the height. A sheet may therefore be wider than its window: over the
    // 420 pixel window it can still take 460 if the screen has them.
    const QSize screen = windowRoom(sheet);
    return QSize(screen.width(), std::min(window.height(), screen.height()));
}

// Both pointers are followed without a check, so the sheet must already hold content built around
// a SheetParts column.
const QScrollArea& columnOf(const Sheet& sheet) {
    return *SheetParts::columnArea(*sheet.content());
}

// The content is shown whole, or its column scrolls above the commands; never is it squeezed or
// cut, and the commands stay in view.
void expectFitsOrScrolls(const Sheet& sheet, const QWidget& window, const QPushButton& cancel) {
    // Holds at every stage of the sheet's life, so the test calls it again after each change of
    // text.
    EXPECT_LE(sheet.width(), room(sheet, window).width());
    EXPECT_LE(sheet.height(), room(sheet, window).height());
    const QScrollArea& area = columnOf(sheet);
    const QWidget* column = area.widget();
    // A wrapped text's height depends on its width, so the column is measured at the width it
    // really has. Less than this height would mean squeezed lines.
    EXPECT_GE(column->height(), column->heightForWidth(column->width()));
    if (!area.verticalScrollBar()->isVisible()) {
        // Without a scroll bar there is no way to reach hidden text, so the viewport itself must
        // be as high as the whole column.
        EXPECT_GE(area.viewport()->height(), column->heightForWidth(column->width()));
    }
    EXPECT_TRUE(clippedInside(*column).empty());
    EXPECT_TRUE(shownWhole(cancel, sheet));
    // The sheet itself does not scroll: its column does.
    EXPECT_TRUE(waitUntil([&] { return !sheet.contentArea()->verticalScrollBar()->isVisible(); }));
}

// Each window size takes one sheet through a short text, a very long one and a short one again, so
// growing and shrinking are both seen on the same sheet.
TEST(SheetFitTest, ASheetGrowsAndShrinksWithItsContentWithinItsWindowAndScrollsBeyond) {
    const QSize windows[] = {{800, 900}, {900, 500}, {420, 300}};
    for (const QSize& size : windows) {
        SCOPED_TRACE(::testing::Message() << size.width() << "×" << size.height());
        QWidget window;
        window.resize(size);
        window.show();
        // The window is the sheet's parent and destroys it at the end of the round.
        auto* sheet = new Sheet(&window);
        QLabel* text = nullptr;
        QPushButton* cancel = nullptr;
        sheet->setContent(sheetBody(text, cancel));
        sheet->open();
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        // The height with two sentences is the mark for both later waits: the long text must pass
        // it or reach the limit, and the last text must fall below it.
        const int first = sheet->height();
        expectFitsOrScrolls(*sheet, window, *cancel);

        // The error arrives: the longest content.
        text->setText(lines(60));
        // In a low window the sheet may fill its room from the start and cannot grow, so reaching
        // the limit also ends the wait. Waiting for growth alone would time out there.
        ASSERT_TRUE(waitUntil([&] {
            return sheet->height() > first || sheet->height() == room(*sheet, window).height();
        }));
        expectFitsOrScrolls(*sheet, window, *cancel);
        // The bar must show exactly when the content wants more height than there is, neither
        // missing nor shown without need.
        EXPECT_EQ(columnOf(*sheet).verticalScrollBar()->isVisible(),
                  sheet->content()->sizeHint().height() > room(*sheet, window).height());

        // One short sentence needs less height than the two at the start, so a sheet that only
        // ever grew would fail the next wait.
        text->setText(QStringLiteral("Short again."));
        ASSERT_TRUE(waitUntil([&] { return sheet->height() < first; }));
        expectFitsOrScrolls(*sheet, window, *cancel);
        EXPECT_FALSE(columnOf(*sheet).verticalScrollBar()->isVisible());
        // Never cut to a window narrower than the content.
        EXPECT_EQ(sheet->contentArea()->horizontalScrollBar()->isVisible(),
                  room(*sheet, window).width() < 460);
        // With a room 1000 wide the sheet is at least 460 wide; with one 400 wide it takes all 400
        // and scrolls sideways.
        EXPECT_GE(sheet->width(), std::min(460, room(*sheet, window).width()));
        sheet->reject();
    }
}

TEST(EmptyStateFitTest, EveryEmptyStateShowsItsWholeTextAtEveryWidth) {
    struct Texts {
        const char* title;
        const char* detail;
    };
    const Texts states[] = {
        {"Your Computer’s Story Starts Here",
         "The first observation gives Kestrune a starting point. Future changes will appear "
         "here."},
        {"Some Locations Couldn’t Be Observed",
         "No matching changes were recorded. Open Observation Coverage to see which locations "
         "were unavailable."},
        {"No Matching Changes Recorded",
         "No recorded events match the selected period and filters. Only readable locations and "
         "meaningful changes are compared."},
        {"Search History",
         "Search recorded changes, application events, paths, and system activity."},
    };
    for (const Texts& state : states) {
        for (const Width width : widths) {
            SCOPED_TRACE(::testing::Message() << state.title << " at " << width.pixels);
            QWidget pane;
            auto* layout = new QVBoxLayout(&pane);
            // Without margins the empty state gets the pane's full width, so the numbers below
            // count from the pane's edges.
            layout->setContentsMargins(0, 0, 0, 0);
            auto* empty = new WorkspaceEmptyState("magnifyingglass", state.title, state.detail,
                                                  Theme::accent, &pane);
            layout->addWidget(empty);
            pane.resize(width.pixels, 600);
            pane.show();
            // Lays the pane out now instead of at the next layout event, so the sizes read below
            // are final.
            layout->activate();
            // The pane keeps its width: no text asks for more.
            EXPECT_EQ(pane.width(), width.pixels);
            EXPECT_EQ(clippedInside(pane), std::vector<QString>{});
            // This limit decides only in the widest pane; in the narrower ones the margins already
            // keep the text below it.
            EXPECT_LE(empty->detailLabel()->width(), 350);
            for (QLabel* text : {empty->titleLabel(), empty->detailLabel()}) {
                SCOPED_TRACE(text->text().toStdString());
                EXPECT_TRUE(text->wordWrap());
                EXPECT_GE(text->height(), text->heightForWidth(text->width()));
                // At least 24 pixels stay free at each side: in a pane of 220 a text may be 172
                // wide at most.
                EXPECT_LE(text->width(), width.pixels - 2 * 24);
                // Centred.
                const int left = text->mapTo(&pane, QPoint()).x();
                // Compares the gap at the left with the gap at the right. An odd remainder cannot
                // be halved, so one pixel is allowed: a text 171 wide in 220 has gaps of 24 and
                // 25.
                EXPECT_LE(std::abs(left - (pane.width() - left - text->width())), 1);
            }
        }
    }
}

// The long name, 300 letters without a space, offers no word break to wrap at, and it appears in
// the path, the title and the application. The version adds 200 digits of the same kind.
Event hostileEvent() {
    Event event = testing::event("hostile", testing::testNow, EventCategory::applications);
    const std::string longName(300, 'n');
    event.path = "/opt/" + longName + "/app.desktop";
    event.title = longName + " Installed";
    Application application;
    application.name = longName;
    // Reads the event's path back, so that must be set first.
    application.path = *event.path;
    application.version = std::string(200, '9');
    event.changes = {Change::applicationInstalled(application)};
    return event;
}

TEST(InspectorFitTest, AnInspectorWithHostileTextsNeverExceedsItsViewport) {
    RecordingPathServices paths;
    RecordingIcons icons;
    for (const Width width : widths) {
        SCOPED_TRACE(width.pixels);
        QWidget window;
        auto* pane = new QVBoxLayout(&window);
        pane->setContentsMargins(0, 0, 0, 0);
        // The window has its final width before the detail arrives, so any widening afterwards is
        // the content's doing.
        window.resize(width.pixels, 700);
        window.show();
        EventDetail::Inputs inputs{hostileEvent(), nullptr, false};
        inputs.services.emplace(paths.services());
        auto* detail = new EventDetail(std::move(inputs), &window, icons);
        pane->addWidget(detail);
        // The detail is not complete on construction; measuring earlier could miss parts of it.
        ASSERT_TRUE(waitUntil([&] { return detail->isComplete(); }));
        QWidget* column = detail->scrollArea()->widget();
        // The column's height follows its width, so it is measured only once the two agree.
        ASSERT_TRUE(
            waitUntil([&] { return column->height() == column->heightForWidth(column->width()); }));
        EXPECT_EQ(window.width(), width.pixels);
        // A column wider than the viewport would hide its right part, and a narrower one would
        // waste room.
        EXPECT_EQ(column->width(), detail->scrollArea()->viewport()->width());
        EXPECT_EQ(clippedInside(*column), std::vector<QString>{});
        // A caption that fits its row stays on one line.
        const QLabel& caption = *detail->sectionTitle();
        // At QWIDGETSIZE_MAX nothing needs to wrap, so an equal height at the real width means a
        // single line.
        EXPECT_EQ(caption.heightForWidth(caption.width()), caption.heightForWidth(QWIDGETSIZE_MAX))
            << caption.width();
    }
}

TEST(InspectorFitTest, PathActionsShowTheirSymbolsAloneBelowTheWidthOfTheirTitles) {
    RecordingPathServices paths;
    QWidget host;
    // The callback answers with a finished future, so no action has to wait for a result. The host
    // has no layout, which leaves the width to the resize calls below.
    auto* actions = new InspectorPathActions(
        paths.services(), [](std::string) { return QtFuture::makeReadyFuture(true); }, &host);
    host.resize(600, 40);
    host.show();
    // Taken while the titles are shown; this width is the exact border between the two looks.
    const int titled = actions->sizeHint().width();
    // A smaller minimum lets a layout squeeze the row below its titled width, without which it
    // could never turn compact.
    EXPECT_LT(actions->minimumSizeHint().width(), titled);
    actions->resize(titled, 28);
    EXPECT_FALSE(actions->isCompact());
    EXPECT_EQ(actions->copyButton()->text(), QStringLiteral("Copy Path"));
    // One pixel short is enough to drop the titles. The tool tip and accessible name must then
    // still carry what the button no longer shows.
    actions->resize(titled - 1, 28);
    EXPECT_TRUE(actions->isCompact());
    EXPECT_TRUE(actions->copyButton()->text().isEmpty());
    EXPECT_TRUE(actions->copyButton()->toolTip().contains(QStringLiteral("Copy Path")));
    EXPECT_EQ(actions->copyButton()->accessibleName(), QStringLiteral("Copy Path"));
    actions->resize(titled + 10, 28);
    EXPECT_FALSE(actions->isCompact());
}

// The strongest contrast any pixel of `widget` drawn on `background` makes with it.
double strongestContrast(QWidget& widget, QColor background) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(background);
    // DrawChildren alone leaves out the widget's own window background, which would otherwise
    // cover the fill that the pixels are compared with.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // 1 is the ratio of a colour to itself, so a widget that paints nothing visible returns 1. The
    // result is a maximum: a single edge or text pixel can decide it.
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
        }
    }
    return strongest;
}

class ControlContrastTest : public ::testing::Test {
protected:
    // The palette belongs to the application and would carry over into later tests. TearDown also
    // runs when a test stops at a failed assertion.
    void TearDown() override { QApplication::setPalette(Theme::palette(ColorScheme::light)); }
};

TEST_F(ControlContrastTest, EveryControlStandsOutThreeToOneInBothAppearances) {
    // QWidget::setStyle takes no ownership, so the style is declared first and outlives the
    // widgets that use it.
    KitStyle style;
    using Make = std::function<QWidget*()>;
    struct Control {
        const char* name;
        Make make;
    };
    const Control controls[] = {
        {"unchecked check box", [] { return new QCheckBox; }},
        {"checked check box",
         [] {
             auto* box = new QCheckBox;
             box->setChecked(true);
             return box;
         }},
        {"radio button", [] { return new QRadioButton; }},
        {"text field", [] { return new QLineEdit; }},
        {"spin box", [] { return new QSpinBox; }},
        {"choice box", [] { return new QComboBox; }},
        // A button is told by its title; a box or field only by its edge.
        {"push button", [] { return new QPushButton(QStringLiteral("Cancel")); }},
        {"action button", [] { return new ActionButton(QStringLiteral("Done")); }},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Set before the widgets are made, so each is created and painted under the scheme being
        // tested.
        QApplication::setPalette(Theme::palette(scheme));
        for (const QColor background :
             {Theme::canvas.resolve(scheme), Theme::detailBackground.resolve(scheme)}) {
            for (const Control& control : controls) {
                SCOPED_TRACE(::testing::Message()
                             << control.name << (scheme == ColorScheme::dark ? " dark" : " light")
                             << " on " << background.name().toStdString());
                std::unique_ptr<QWidget> widget(control.make());
                widget->setStyle(&style);
                // Keeps the hint but raises each side to at least 24: 90×20 becomes 90×24.
                widget->resize(widget->sizeHint().expandedTo(QSize(24, 24)));
                EXPECT_GE(strongestContrast(*widget, background), 3.0);
            }
        }
    }
}

TEST_F(ControlContrastTest, ASegmentedControlsChoiceStandsOutThreeToOneInBothAppearances) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QApplication::setPalette(Theme::palette(scheme));
        SegmentedControl control;
        QAbstractButton* chosen = control.addSegment(QStringLiteral("Timeline"));
        QAbstractButton* other = control.addSegment(QStringLiteral("States"));
        chosen->setChecked(true);
        control.resize(210, 24);
        control.show();
        // Places the segments at once, so their geometry is valid when the contrast is taken.
        control.layout()->activate();
        EXPECT_GE(choiceContrast(control, *chosen, *other, Theme::canvas.resolve(scheme)), 3.0);
    }
}

// Makes the scroll bar's style options public.
class ShownScrollBar final : public QScrollBar {
public:
    using QScrollBar::initStyleOption;
    using QScrollBar::QScrollBar;
};

TEST_F(ControlContrastTest, AScrollBarsHandleStandsOutThreeToOneFromItsGrooveInBothAppearances) {
    KitStyle style;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QApplication::setPalette(Theme::palette(scheme));
        ShownScrollBar bar(Qt::Vertical);
        bar.setStyle(&style);
        bar.setRange(0, 100);
        // A page of 25 in a range of 100 keeps the handle short, and the value stays at 0, so free
        // groove is left below it to sample.
        bar.setPageStep(25);
        bar.resize(bar.sizeHint().width(), 300);
        QImage image(bar.size(), QImage::Format_RGB32);
        image.fill(Theme::canvas.resolve(scheme));
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QStyleOptionSlider option;
        bar.initStyleOption(&option);
        const QRect handle =
            style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        const QRect groove =
            style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
        // Makes sure that the point 10 pixels below the handle lies in the groove and not past its
        // end.
        ASSERT_LT(handle.bottom() + 20, groove.bottom());
        const QColor inside = image.pixelColor(handle.center());
        const QColor below = image.pixelColor(handle.center().x(), handle.bottom() + 10);
        EXPECT_GE(contrast(inside, below), 3.0)
            << inside.name().toStdString() << " on " << below.name().toStdString();

        // Nothing to scroll: no handle stands in the groove.
        bar.setRange(0, 0);
        // Rendering does not clear the image, so without a new fill the earlier handle could still
        // be seen.
        image.fill(Theme::canvas.resolve(scheme));
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The groove was measured before the range changed. Its middle and a point near its end
        // must look nearly alike; a handle covering only one of them would set them apart.
        const QColor middle = image.pixelColor(groove.center());
        const QColor end = image.pixelColor(groove.center().x(), groove.bottom() - 2);
        EXPECT_LT(contrast(middle, end), 1.5)
            << middle.name().toStdString() << " and " << end.name().toStdString();
    }
}

TEST(DisclosureLookTest, AnOpenGroupsTitleIsNotDrawnPressed) {
    DisclosureGroup group(QStringLiteral("Details"), [](QWidget* parent) {
        return new QLabel(QStringLiteral("Inside"), parent);
    });
    group.toggle()->click();
    EXPECT_TRUE(group.isExpanded());
    // A checked tool button is drawn sunken, so the open state must show in the arrow and not in
    // the checked state.
    EXPECT_FALSE(group.toggle()->isChecked());
    EXPECT_EQ(group.toggle()->arrowType(), Qt::DownArrow);
    group.toggle()->click();
    EXPECT_FALSE(group.isExpanded());
    EXPECT_EQ(group.toggle()->arrowType(), Qt::RightArrow);
}

TEST(TrayIconTest, TheIconReadsOnLightAndDarkPanels) {
    RecordingIcons icons;
    const QImage image = trayIconImage("visibility", 22, icons);
    ASSERT_EQ(image.size(), QSize(22, 22));
    // The top middle pixel shows the badge clear of the symbol. rgb() gives an opaque value on
    // both sides, so only the colour is compared.
    EXPECT_EQ(image.pixelColor(11, 2).rgb(), trayBadge.resolve(ColorScheme::light).rgb());
    ASSERT_EQ(icons.drawn.size(), 1U);
    // The symbol is judged by the colour it was drawn with, as recorded, since pixels at its edges
    // may be blended.
    EXPECT_GE(contrast(icons.drawn[0].colour, trayBadge.resolve(ColorScheme::light)), 4.5);
    for (const QColor panel :
         {QColor(Qt::white), QColor(0xEE, 0xEE, 0xEE), QColor(0x80, 0x80, 0x80),
          QColor(0x30, 0x30, 0x30), QColor(Qt::black)}) {
        QImage shown(image.size(), QImage::Format_RGB32);
        shown.fill(panel);
        // The temporary painter ends with this statement, so the image is finished before its
        // pixels are read.
        QPainter(&shown).drawImage(0, 0, image);
        double strongest = 1;
        // Round the edge, where the badge meets the panel.
        for (int x = 0; x < shown.width(); ++x) {
            // Takes the best pixel of the row, so the badge has to stand out somewhere along its
            // upper edge, not at every point.
            strongest = std::max(strongest, contrast(shown.pixelColor(x, 1), panel));
        }
        EXPECT_GE(strongest, 3.0) << panel.name().toStdString();
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
