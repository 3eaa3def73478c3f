#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/storage/StorageCaptureLink.h"
#include "app/ui/storage/StorageChartGeometry.h"
#include "app/ui/storage/StorageChartView.h"
#include "app/ui/storage/StorageGrowthRow.h"
#include "app/platform/BackgroundWork.h"
#include "support/Gate.h"
#include "support/InkedColumns.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

#include <cstdlib>
#include <functional>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace StorageChart;

constexpr double day = 86400;
constexpr Date base(817776000);

Point at(double days, std::int64_t bytes) {
    return {base.addingSeconds(days * day), bytes};
}

// Whether the chart's line colour is drawn within a pixel of `drawn`.
bool lineThrough(const QImage& image, const QColor& line, const Pixel& drawn) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor seen =
                image.pixelColor(static_cast<int>(drawn.x) + dx, static_cast<int>(drawn.y) + dy);
            if (std::abs(seen.red() - line.red()) + std::abs(seen.green() - line.green()) +
                    std::abs(seen.blue() - line.blue()) <
                24) {
                return true;
            }
        }
    }
    return false;
}

TEST(StorageChartScale, ARangeEndsAtTheNewestPointAndSizesRoundOutward) {
    const std::vector<Point> points = {at(0, 480), at(20, 120), at(29, 300), at(30, 480)};
    const Scale week = scaleFor(points, Range::week);
    EXPECT_EQ(week.start, base.addingSeconds(23 * day));
    EXPECT_EQ(week.end, base.addingSeconds(30 * day));
    // Only 300 and 480 are shown: 180 apart, so steps of 50.
    EXPECT_EQ(week.step, 50);
    EXPECT_EQ(week.low, 300);
    EXPECT_EQ(week.high, 500);
    EXPECT_EQ(shown(points, week), (std::pair<std::size_t, std::size_t>{2, 4}));

    const Scale all = scaleFor(points, Range::all);
    EXPECT_EQ(all.start, base);
    EXPECT_EQ(all.step, 100);
    EXPECT_EQ(all.low, 100);
    EXPECT_EQ(all.high, 500);
    EXPECT_EQ(sizeMarks(all), (std::vector<std::int64_t>{100, 200, 300, 400, 500}));

    // One point stands at the right edge of a day, its size inside the axis.
    const Scale one = scaleFor({at(3, 1'000'000)}, Range::all);
    EXPECT_EQ(one.start, base.addingSeconds(2 * day));
    EXPECT_LE(one.low, 1'000'000);
    EXPECT_GT(one.high, 1'000'000);
    EXPECT_EQ(scaleFor({}, Range::week), Scale{});
}

TEST(StorageChartMapping, PutsDatesAcrossAndSizesUp) {
    const Scale scale{base, base.addingSeconds(10 * day), 100, 500, 100};
    const Area area{50, 20, 200, 100};
    struct Case {
        const char* situation;
        Point point;
        Pixel pixel;
    };
    const std::vector<Case> cases = {
        {"the start at the lowest size: bottom left", at(0, 100), {50, 120}},
        {"the end at the highest size: top right", at(10, 500), {250, 20}},
        {"the middle", at(5, 300), {150, 70}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        EXPECT_EQ(pixelOf(testCase.point, scale, area), testCase.pixel);
    }
}

TEST(StorageChartMapping, FindsTheShownPointNearestThePointer) {
    const std::vector<Point> points = {at(-5, 1), at(0, 1), at(2, 1), at(4, 1), at(10, 1)};
    const Scale scale{base, base.addingSeconds(10 * day), 0, 10, 1};
    const Area area{0, 0, 100, 50};
    struct Case {
        const char* situation;
        double x;
        std::optional<std::size_t> nearest;
    };
    const std::vector<Case> cases = {
        {"left of the plot: the first shown, never one before the range", -40, 1},
        {"on a point", 20, 2},
        {"nearer the later", 35, 3},
        {"as near to both: the earlier", 30, 2},
        {"right of the plot: the last", 180, 4},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        EXPECT_EQ(nearestPoint(points, scale, area, testCase.x), testCase.nearest);
    }
    EXPECT_EQ(nearestPoint({}, scale, area, 10), std::nullopt);
}

TEST(StorageChartView, KeysMoveBetweenPointsAndTheTableListsThemNewestFirst) {
    StorageChartView view;
    view.resize(480, 240);
    view.setSeries("Downloads", {at(0, 1000), at(1, 2000), at(2, 3000)});
    view.setRange(Range::all);
    view.show();
    StorageChartCanvas* canvas = view.canvas();
    std::vector<Date> chosen;
    QObject::connect(&view, &StorageChartView::captureChosen,
                     [&chosen](double date) { chosen.push_back(Date(date)); });

    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(canvas->marked(), 2u);
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(canvas->marked(), 1u);
    QTest::keyClick(canvas, Qt::Key_Home);
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(canvas->marked(), 0u);
    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(chosen, (std::vector<Date>{base}));

    // A click takes the nearest point.
    const Pixel last = pixelOf(at(2, 3000), canvas->scale(), canvas->plotArea());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(static_cast<int>(last.x) - 3, 10));
    EXPECT_EQ(chosen, (std::vector<Date>{base, base.addingSeconds(2 * day)}));

    view.tableButton()->click();
    EXPECT_TRUE(view.table()->isVisible());
    EXPECT_FALSE(canvas->isVisible());
    EXPECT_EQ(view.tableButton()->text(), "Show as Chart");
    ASSERT_EQ(view.table()->rowCount(), 3);
    EXPECT_EQ(view.table()->item(0, 1)->text(), "3 KB");
    EXPECT_EQ(view.table()->item(2, 1)->text(), "1 KB");
    // Each row shows its whole date and time, even in a narrow view.
    view.resize(240, 240);
    QTableWidgetItem* newest = view.table()->item(0, 0);
    EXPECT_TRUE(newest->text().contains(':')) << newest->text().toStdString();
    EXPECT_GE(view.table()->columnWidth(0),
              view.table()->fontMetrics().horizontalAdvance(newest->text()));
}

TEST(StorageChartView, TheTableIsFilledOnlyWhileItIsShown) {
    StorageChartView view;
    view.resize(480, 240);
    // Two points in the newest week, the third a month before.
    view.setSeries("Downloads", {at(0, 1000), at(30, 2000), at(31, 3000)});
    view.setRange(Range::all);
    view.show();
    // Hidden, the table lists nothing: no point's date was formatted.
    EXPECT_EQ(view.table()->rowCount(), 0);

    view.setShowsTable(true);
    ASSERT_EQ(view.table()->rowCount(), 3);

    // A range or a series changed while the table is hidden leaves it as it was until shown.
    view.setShowsTable(false);
    view.setRange(Range::week);
    view.setSeries("Downloads", {at(0, 1000), at(30, 2000), at(31, 3000), at(32, 4000)});
    EXPECT_EQ(view.table()->rowCount(), 3);
    view.tableButton()->click();
    ASSERT_EQ(view.table()->rowCount(), 3);
    EXPECT_EQ(view.table()->item(0, 1)->text(), "4 KB");
    EXPECT_EQ(view.table()->item(2, 1)->text(), "2 KB");

    // While shown, a change is listed at once.
    view.setRange(Range::all);
    ASSERT_EQ(view.table()->rowCount(), 4);
    EXPECT_EQ(view.table()->item(3, 1)->text(), "1 KB");
}

// Wide, the ranges and the table button stand on the title's line at its trailing edge; narrow,
// they go on below it whole, each range as wide as its title needs.
TEST(StorageChartView, TheControlsGoOnBelowTheTitleRatherThanBeingCut) {
    StorageChartView view;
    view.setSeries("Downloads", {at(0, 1000), at(1, 2000)});
    view.resize(640, 240);
    view.show();
    QCoreApplication::processEvents();
    QWidget* table = view.tableButton();
    EXPECT_NEAR(view.ranges()->geometry().center().y(), view.title()->geometry().center().y(), 1)
        << "one line";
    EXPECT_EQ(table->geometry().right(), view.width() - 1) << "at the trailing edge";

    view.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(view.ranges()->y(), view.title()->geometry().bottom()) << "below the title";
    EXPECT_GT(table->y(), view.ranges()->y());
    for (int index = 0; index < view.ranges()->segmentCount(); ++index) {
        QAbstractButton* range = view.ranges()->segment(index);
        EXPECT_GE(range->width(), range->minimumSizeHint().width()) << range->text().toStdString();
        EXPECT_GT(range->minimumSizeHint().width(),
                  range->fontMetrics().horizontalAdvance(range->text()));
    }
    EXPECT_LE(table->geometry().right(), view.width() - 1);
}

// Right to left, the plot keeps time running to the right with the size axis at its left, its
// labels against their marks; the readout of the marked point stands at the trailing edge, over
// the plot's left; and the pointer marks the point drawn under it.
// The series' line is kept as drawn while the pointer moves over it, and drawn again for new
// points, another range and another size: it always runs through the points shown.
TEST(StorageChartView, TheLineFollowsItsPointsRangeAndSize) {
    StorageChartCanvas canvas;
    canvas.resize(420, 220);
    canvas.setRange(Range::all);
    const auto lineThroughPoint = [&](const Point& point) {
        // A paint starts the line on the background pool; the paints after it came put it down.
        canvas.grab();
        if (!waitUntil([&] { return canvas.lineReady(); })) {
            return false;
        }
        return lineThrough(canvas.grab().toImage(), Theme::storage.resolve(canvas),
                           pixelOf(point, canvas.scale(), canvas.plotArea()));
    };
    const std::vector<Point> rising = {at(0, 1'000'000), at(10, 2'000'000), at(20, 3'000'000)};
    canvas.setPoints(rising);
    EXPECT_TRUE(lineThroughPoint(rising[1]));
    canvas.setMarked(2);
    EXPECT_TRUE(canvas.lineReady()) << "the pointer leaves the line as it is";
    EXPECT_TRUE(lineThroughPoint(rising[1]));

    const std::vector<Point> falling = {at(0, 3'000'000), at(10, 1'000'000), at(20, 2'500'000)};
    canvas.setPoints(falling);
    EXPECT_TRUE(lineThroughPoint(falling[1]));
    canvas.setRange(Range::week);
    EXPECT_TRUE(lineThroughPoint(falling[2]));
    canvas.resize(300, 160);
    EXPECT_TRUE(lineThroughPoint(falling[2]));
}

// Collects what the paints of a chart covered, and whether one put its line down.
class PaintedRegion final : public QObject {
public:
    explicit PaintedRegion(StorageChartCanvas& canvas) : canvas_(canvas) {
        canvas.installEventFilter(this);
    }
    QRegion region;
    bool lineShown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &canvas_ && event->type() == QEvent::Paint) {
            region |= static_cast<QPaintEvent*>(event)->region();
            lineShown = lineShown || canvas_.lineReady();
        }
        return false;
    }

private:
    StorageChartCanvas& canvas_;
};

// A step of the pointer repaints the readout and the marks it leaves and reaches, not the plot
// between them: each repaint of a shown window is sent to the display.
TEST(StorageChartView, APointerStepRepaintsTheReadoutAndTheTwoMarksOnly) {
    const std::vector<Point> points = {at(0, 1'000'000), at(10, 2'000'000), at(20, 3'000'000)};
    StorageChartCanvas canvas;
    canvas.resize(420, 220);
    canvas.setRange(Range::all);
    canvas.setPoints(points);
    PaintedRegion painted(canvas);
    canvas.show();
    canvas.setMarked(0);
    ASSERT_TRUE(waitUntil([&] { return painted.lineShown; }));
    painted.region = {};
    canvas.setMarked(2);
    ASSERT_TRUE(waitUntil([&] { return !painted.region.isEmpty(); }));
    const auto spot = [&](const Point& point) {
        const Pixel pixel = pixelOf(point, canvas.scale(), canvas.plotArea());
        return QPoint(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    };
    EXPECT_TRUE(painted.region.contains(spot(points[0]))) << "the mark left";
    EXPECT_TRUE(painted.region.contains(spot(points[2]))) << "the mark reached";
    EXPECT_TRUE(painted.region.contains(QPoint(canvas.width() / 2, 10))) << "the readout";
    EXPECT_FALSE(painted.region.contains(spot(points[1]))) << "the plot between";
}

// A line painted for what the chart showed when its painting began, arriving after a change, is
// dropped: the first line the chart puts down is the one for the change.
TEST(StorageChartView, ALineOutdatedWhileItWasPaintedIsDropped) {
    const std::vector<Point> rising = {at(0, 1'000'000), at(10, 2'000'000), at(20, 3'000'000)};
    const std::vector<Point> falling = {at(0, 3'000'000), at(10, 1'000'000), at(20, 2'500'000)};
    struct Case {
        const char* change;
        std::function<void(StorageChartCanvas&)> make;
        // A point the line for the change runs through.
        Point through;
        // Whether the line before the change ran where the new line does not.
        bool movesTheLine;
    };
    const std::vector<Case> cases = {
        {"new points", [&](StorageChartCanvas& canvas) { canvas.setPoints(falling); }, falling[1],
         true},
        {"another range", [](StorageChartCanvas& canvas) { canvas.setRange(Range::week); },
         rising[2], true},
        {"another size", [](StorageChartCanvas& canvas) { canvas.resize(300, 160); }, rising[1],
         true},
        {"the pointer only", [](StorageChartCanvas& canvas) { canvas.setMarked(0); }, rising[1],
         false},
    };
    QThreadPool& pool = BackgroundWork::utilityPool();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.change);
        StorageChartCanvas canvas;
        canvas.resize(420, 220);
        canvas.setRange(Range::all);
        canvas.setPoints(rising);
        canvas.show();
        const QColor colour = Theme::storage.resolve(canvas);
        // The line before the change, where it runs.
        const Pixel before = pixelOf(rising[1], canvas.scale(), canvas.plotArea());
        // The painting waits behind the pool's threads, held, so that the change comes during it.
        Gate gate;
        gate.hold();
        for (int thread = 0; thread < pool.maxThreadCount(); ++thread) {
            pool.start([&gate] { gate.pass(); });
        }
        gate.waitForArrivals(pool.maxThreadCount());
        canvas.grab();
        testCase.make(canvas);
        QImage first;
        QObject::connect(&canvas, &StorageChartCanvas::lineDrawn, &canvas, [&] {
            if (first.isNull()) {
                first = canvas.grab().toImage();
            }
        });
        gate.release();
        ASSERT_TRUE(waitUntil([&] { return !first.isNull(); }));
        EXPECT_TRUE(canvas.lineReady());
        EXPECT_TRUE(lineThrough(first, colour,
                                pixelOf(testCase.through, canvas.scale(), canvas.plotArea())));
        EXPECT_EQ(lineThrough(first, colour, before), !testCase.movesTheLine);
    }
}

TEST(StorageChartView, RightToLeftOnlyTheReadoutFollowsTheDirection) {
    const std::vector<Point> points = {at(0, 1'000'000), at(10, 3'000'000), at(20, 2'000'000)};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rightToLeft = direction == Qt::RightToLeft;
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        StorageChartCanvas canvas;
        canvas.setLayoutDirection(direction);
        canvas.resize(420, 220);
        canvas.setRange(Range::all);
        canvas.setPoints(points);
        const Area area = canvas.plotArea();
        const auto plotLeft = static_cast<int>(area.left);
        const auto plotRight = static_cast<int>(area.left + area.width);
        EXPECT_LT(pixelOf(points[0], canvas.scale(), area).x,
                  pixelOf(points[2], canvas.scale(), area).x);

        const auto [axisFirst, axisLast] =
            inkedColumns(canvas, QRect(0, static_cast<int>(area.top) - 8, plotLeft,
                                       static_cast<int>(area.height) + 16));
        ASSERT_LE(axisFirst, axisLast);
        EXPECT_GE(axisLast, plotLeft - 12) << "the sizes end against the plot";

        for (std::size_t index = 0; index < points.size(); ++index) {
            const Pixel drawn = pixelOf(points[index], canvas.scale(), area);
            QMouseEvent move(QEvent::MouseMove, QPointF(drawn.x, area.top + area.height / 2),
                             canvas.mapToGlobal(QPointF(drawn.x, 0)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&canvas, &move);
            EXPECT_EQ(canvas.marked(), index);
        }
        const QRect readout(plotLeft, 0, plotRight - plotLeft, 20);
        const auto [first, last] = inkedColumns(canvas, readout);
        ASSERT_LE(first, last);
        if (rightToLeft) {
            EXPECT_LE(first, plotLeft + 3);
            EXPECT_LT(last, plotRight - 20);
        } else {
            EXPECT_GE(last, plotRight - 3);
            EXPECT_GT(first, plotLeft + 20);
        }
    }
}

// A folder of "Grew the most" right to left: its name leads at the right, drawn from there, its
// growth at the left.
TEST(StorageGrowthRow, RightToLeftTheNameLeadsAtTheRight) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rightToLeft = direction == Qt::RightToLeft;
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        StorageGrowthRow row(QStringLiteral("Downloads"), QStringLiteral("+1.2 GB · +12.5%"));
        row.setLayoutDirection(direction);
        row.resize(360, row.sizeHint().height());
        const StorageGrowthRowLayout layout = row.rowLayout();
        EXPECT_EQ(layout.name.center().x() > layout.growth.center().x(), rightToLeft);
        EXPECT_FALSE(layout.name.intersects(layout.growth));
        const auto [nameFirst, nameLast] = inkedColumns(row, layout.name);
        const auto [growthFirst, growthLast] = inkedColumns(row, layout.growth);
        ASSERT_LE(nameFirst, nameLast);
        ASSERT_LE(growthFirst, growthLast);
        if (rightToLeft) {
            EXPECT_GE(nameLast, layout.name.right() - 2);
            EXPECT_LE(growthFirst, layout.growth.left() + 2);
        } else {
            EXPECT_LE(nameFirst, layout.name.left() + 2);
            EXPECT_GE(growthLast, layout.growth.right() - 2);
        }
    }
}

TEST(StorageCaptureLink, FindsTheEventOfTheCaptureAtAPoint) {
    Journal journal;
    for (const double days : {1.0, 2.0, 2.2}) {
        Event event;
        event.id = std::to_string(days);
        event.timestamp = base.addingSeconds(days * day);
        journal.events.push_back(event);
    }
    EXPECT_EQ(captureEventAt(journal, base.addingSeconds(2 * day))->id, "2.000000");
    EXPECT_EQ(captureEventAt(journal, base.addingSeconds(2.15 * day))->id, "2.200000");
    // Half a day from any event: that capture recorded no change the timeline shows.
    EXPECT_EQ(captureEventAt(journal, base.addingSeconds(5 * day)), nullptr);
    EXPECT_EQ(captureEventAt(Journal{}, base), nullptr);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
