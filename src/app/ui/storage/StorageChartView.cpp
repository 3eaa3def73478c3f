#include "app/ui/storage/StorageChartView.h"

#include "app/platform/BackgroundWork.h"
#include "app/platform/Translated.h"
#include "app/ui/storage/StorageChartGeometry.h"
#include "app/ui/storage/StorageChartLine.h"

#include "app/ui/kit/Formats.h"
#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WrappingRowLayout.h"
#include "core/journal/ByteCountFormat.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {

constexpr int sizeAxisWidth = 72;
constexpr int dateAxisHeight = 22;
constexpr int readoutHeight = 20;
constexpr int inset = 6;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

struct StorageChartCanvas::State {
    // Replaced whole, never changed: a line being painted shares them.
    std::shared_ptr<const std::vector<StorageChart::Point>> points =
        std::make_shared<const std::vector<StorageChart::Point>>();
    StorageChart::Range range = StorageChart::Range::month;
    StorageChart::Scale scale;
    std::optional<std::size_t> marked;
    // The grid and the series' line as last painted, and what for: stroking a long series costs
    // more than a frame, so they are painted on the background pool, and the pointer moving over
    // the chart puts the same pixels down at every step.
    struct SeriesLine {
        StorageChart::LineInput input;
        QImage pixels;
    };
    std::optional<SeriesLine> line;
    // One line is painted at a time: a change meanwhile waits for it, which comes outdated and
    // is dropped, and the paint after starts the line of that moment.
    bool painting = false;
};

StorageChartCanvas::StorageChartCanvas(QWidget* parent)
    : QWidget(parent), state_(std::make_unique<State>()) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(translated("Size over time"));
}

StorageChartCanvas::~StorageChartCanvas() = default;

StorageChart::Range StorageChartCanvas::range() const {
    return state_->range;
}

const std::vector<StorageChart::Point>& StorageChartCanvas::points() const {
    return *state_->points;
}

const StorageChart::Scale& StorageChartCanvas::scale() const {
    return state_->scale;
}

std::optional<std::size_t> StorageChartCanvas::marked() const {
    return state_->marked;
}

void StorageChartCanvas::setPoints(std::vector<StorageChart::Point> points) {
    state_->points = std::make_shared<const std::vector<StorageChart::Point>>(std::move(points));
    state_->scale = StorageChart::scaleFor(*state_->points, state_->range);
    state_->marked.reset();
    update();
}

void StorageChartCanvas::setRange(StorageChart::Range range) {
    state_->range = range;
    state_->scale = StorageChart::scaleFor(*state_->points, state_->range);
    if (state_->marked &&
        *state_->marked < StorageChart::shown(*state_->points, state_->scale).first) {
        state_->marked.reset();
    }
    update();
}

StorageChart::Area StorageChartCanvas::plotArea() const {
    return {sizeAxisWidth, readoutHeight + inset,
            std::max(1.0, width() - sizeAxisWidth - 2.0 * inset),
            std::max(1.0, height() - readoutHeight - dateAxisHeight - 2.0 * inset)};
}

void StorageChartCanvas::setMarked(std::optional<std::size_t> index) {
    if (index && *index >= state_->points->size()) {
        index.reset();
    }
    if (state_->marked == index) {
        return;
    }
    const QRect before = markRect(state_->marked);
    state_->marked = index;
    setAccessibleDescription(state_->marked ? pointText((*state_->points)[*state_->marked])
                                            : QString());
    // Only the readout and the two marks change: the whole chart repainted at every step of the
    // pointer was sent whole to the display each time.
    update(QRegion(before) | markRect(state_->marked) | QRect(0, 0, width(), readoutHeight));
}

QRect StorageChartCanvas::markRect(std::optional<std::size_t> index) const {
    if (!index) {
        return {};
    }
    const StorageChart::Area area = plotArea();
    const double x = StorageChart::pixelOf((*state_->points)[*index], state_->scale, area).x;
    // The mark's dot, its outline included, and its line across the plot.
    constexpr double reach = 7;
    return QRectF(x - reach, area.top - reach, 2 * reach, area.height + 2 * reach)
        .toAlignedRect();
}

QString StorageChartCanvas::pointText(const StorageChart::Point& point) {
    return qText(
        // TRANSLATORS: {date} is a date and time, as "Dec 14, 2026, 9:05 AM"; {size} a size, as
        // "1.2 GB".
        fillIn(translate("{date} · {size}"), {{"date", Formats::abbreviatedDateTime(point.date)},
                                              {"size", byteString(point.bytes)}}));
}

QSize StorageChartCanvas::sizeHint() const {
    return {360, 180};
}

QSize StorageChartCanvas::minimumSizeHint() const {
    return {200, 120};
}

bool StorageChartCanvas::lineReady() const {
    return state_->line && state_->line->input == wantedLine();
}

StorageChart::LineInput StorageChartCanvas::wantedLine() const {
    const StorageChart::Area area = plotArea();
    QColor grid = Theme::secondaryText.resolve(*this);
    grid.setAlphaF(0.25);
    return {state_->points,
            state_->scale,
            QRectF(area.left, area.top, area.width, area.height),
            size(),
            devicePixelRatioF(),
            Theme::storage.resolve(*this).rgba64(),
            grid.rgba64()};
}

void StorageChartCanvas::putDownLine(QPainter& painter, const StorageChart::LineInput& wanted) {
    if (state_->line && state_->line->input == wanted) {
        painter.drawImage(QPointF(0, 0), state_->line->pixels);
        return;
    }
    if (!state_->painting) {
        state_->painting = true;
        QFuture<QImage> painting =
            BackgroundWork::run([wanted] { return StorageChart::paintLine(wanted); });
        BackgroundWork::deliver(std::move(painting), this, [this, wanted](QImage pixels) {
            state_->painting = false;
            if (wanted == wantedLine()) {
                state_->line = State::SeriesLine{wanted, std::move(pixels)};
                emit lineDrawn();
            }
            update();
        });
    }
    // Until then the plot shows the same series' line at its former size, fitted to this one: a
    // window being resized keeps its line. Another series or span shows its grid alone rather
    // than a wrong line.
    if (state_->line && state_->line->input.sameSeries(wanted)) {
        const StorageChart::LineInput& kept = state_->line->input;
        const QRectF from = kept.plot.adjusted(-3, -3, 3, 3);
        painter.drawImage(wanted.plot.adjusted(-3, -3, 3, 3), state_->line->pixels,
                          QRectF(from.topLeft() * kept.ratio, from.size() * kept.ratio));
    } else {
        StorageChart::paintGrid(painter, wanted);
    }
}

void StorageChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor secondary = Theme::secondaryText.resolve(*this);
    const StorageChart::LineInput wanted = wantedLine();
    const QColor grid = QColor::fromRgba64(wanted.grid);
    const QColor line = QColor::fromRgba64(wanted.colour);
    const StorageChart::Area area = plotArea();
    const QRectF plot = wanted.plot;
    const QFont small = tabularDigits(Typography::font(11));
    painter.setFont(small);

    if (state_->points->empty()) {
        painter.setPen(secondary);
        painter.drawText(rect(), Qt::AlignCenter, translated("No sizes recorded yet"));
        return;
    }

    // Right to left, the plot stays as it is, time running to the right as a series over time is
    // commonly charted in right-to-left languages too, its dates and sizes being written left to
    // right: only the readout above it follows the direction. The axes' labels belong to their
    // marks and read as the plot does: their alignment is absolute, their text left to right.
    // The size axis: round sizes; their lines across the plot come with the series' line.
    for (const std::int64_t mark : StorageChart::sizeMarks(state_->scale)) {
        const double y = StorageChart::pixelOf({state_->scale.start, mark}, state_->scale, area).y;
        painter.setPen(secondary);
        painter.drawText(QRectF(0, y - 8, sizeAxisWidth - 6, 16),
                         Qt::TextForceLeftToRight | Qt::AlignAbsolute | Qt::AlignRight |
                             Qt::AlignVCenter,
                         qText(byteString(mark)));
    }
    // The date axis: the ends and marks between, as many as fit.
    const int dateCount = std::clamp(static_cast<int>(area.width / 90), 2, 6);
    const auto dates = StorageChart::dateMarks(state_->scale, dateCount);
    for (std::size_t index = 0; index < dates.size(); ++index) {
        const double x =
            StorageChart::pixelOf({dates[index], state_->scale.low}, state_->scale, area).x;
        const Qt::Alignment align = index == 0                  ? Qt::AlignLeft
                                    : index + 1 == dates.size() ? Qt::AlignRight
                                                                : Qt::AlignHCenter;
        const double left = index == 0 ? x : index + 1 == dates.size() ? x - 90 : x - 45;
        painter.setPen(secondary);
        painter.drawText(QRectF(left, plot.bottom() + 4, 90, dateAxisHeight - 4),
                         Qt::TextForceLeftToRight | Qt::AlignAbsolute | align | Qt::AlignTop,
                         qText(Formats::monthDay(dates[index])));
    }

    // The grid and the series, clipped to the plot, painted once for their points, range, size and
    // colours.
    putDownLine(painter, wanted);

    if (state_->marked) {
        const StorageChart::Point& point = (*state_->points)[*state_->marked];
        const auto pixel = StorageChart::pixelOf(point, state_->scale, area);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(pixel.x, plot.top()), QPointF(pixel.x, plot.bottom()));
        painter.setPen(QPen(palette().color(QPalette::Window), 2));
        painter.setBrush(line);
        painter.drawEllipse(QPointF(pixel.x, pixel.y), 4.5, 4.5);
        painter.setPen(text);
        painter.setFont(tabularDigits(Typography::secondary()));
        // At the trailing edge: right to left, over the plot's left.
        painter.drawText(QRectF(plot.left(), 0, plot.width(), readoutHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         pointText(point));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void StorageChartCanvas::mouseMoveEvent(QMouseEvent* event) {
    setMarked(StorageChart::nearestPoint(*state_->points, state_->scale, plotArea(),
                                         event->position().x()));
}

void StorageChartCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setMarked(StorageChart::nearestPoint(*state_->points, state_->scale, plotArea(),
                                         event->position().x()));
    if (state_->marked) {
        emit pointChosen((*state_->points)[*state_->marked].date.secondsSince2001);
    }
}

void StorageChartCanvas::leaveEvent(QEvent* event) {
    if (!hasFocus()) {
        setMarked(std::nullopt);
    }
    QWidget::leaveEvent(event);
}

void StorageChartCanvas::keyPressEvent(QKeyEvent* event) {
    const auto [first, last] = StorageChart::shown(*state_->points, state_->scale);
    if (first == last) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::size_t current = state_->marked.value_or(last - 1);
    // The keys move the way the plot runs, in either direction: Left is earlier.
    switch (event->key()) {
    case Qt::Key_Left:
        setMarked(state_->marked && current > first ? current - 1 : current);
        break;
    case Qt::Key_Right:
        setMarked(state_->marked && current + 1 < last ? current + 1 : current);
        break;
    case Qt::Key_Home:
        setMarked(first);
        break;
    case Qt::Key_End:
        setMarked(last - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (state_->marked) {
            emit pointChosen((*state_->points)[*state_->marked].date.secondsSince2001);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

StorageChartView::StorageChartView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // The controls stand after the title at the trailing edge; where the row is too narrow for
    // all of them, they go on below it rather than being cut.
    auto* barRow = new QWidget(this);
    auto* bar = new WrappingRowLayout(barRow, 6, 6);
    title_ = new QLabel(this);
    title_->setFont(Typography::heading());
    title_->setTextFormat(Qt::PlainText);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(title_);
    ranges_ = new SegmentedControl(this);
    for (const auto& [range, name] : StorageChart::ranges) {
        QAbstractButton* segment = ranges_->addSegment(translated(name));
        connect(segment, &QAbstractButton::clicked, this, [this, range] { setRange(range); });
    }
    bar->addWidget(ranges_);
    tableButton_ = new QPushButton(translated("Show as Table"), this);
    tableButton_->setCheckable(true);
    connect(tableButton_, &QPushButton::toggled, this, &StorageChartView::setShowsTable);
    bar->addWidget(tableButton_);
    layout->addWidget(barRow);

    canvas_ = new StorageChartCanvas(this);
    connect(canvas_, &StorageChartCanvas::pointChosen, this, &StorageChartView::captureChosen);
    layout->addWidget(canvas_, 1);

    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({translated("Date"), translated("Size")});
    // The date column is as wide as its texts: cut short, captures of one day read the same.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setTextElideMode(Qt::ElideNone);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAccessibleName(translated("Sizes over time"));
    table_->hide();
    connect(table_, &QTableWidget::cellActivated, this, [this](int row, int) {
        const auto& points = canvas_->points();
        const auto [first, last] = StorageChart::shown(points, canvas_->scale());
        // Newest first.
        const std::size_t index = last - 1 - static_cast<std::size_t>(row);
        if (row >= 0 && index >= first && index < last) {
            emit captureChosen(points[index].date.secondsSince2001);
        }
    });
    layout->addWidget(table_, 1);
    setRange(StorageChart::Range::month);
}

void StorageChartView::setSeries(const QString& title, std::vector<StorageChart::Point> points) {
    title_->setText(title);
    canvas_->setPoints(std::move(points));
    refreshTable();
}

void StorageChartView::setRange(StorageChart::Range range) {
    for (std::size_t index = 0; index < StorageChart::ranges.size(); ++index) {
        ranges_->segment(static_cast<int>(index))
            ->setChecked(StorageChart::ranges[index].first == range);
    }
    const bool changed = canvas_->range() != range;
    canvas_->setRange(range);
    refreshTable();
    if (changed) {
        emit rangeChanged();
    }
}

StorageChart::Range StorageChartView::range() const {
    return canvas_->range();
}

void StorageChartView::setShowsTable(bool table) {
    if (tableButton_->isChecked() != table) {
        tableButton_->setChecked(table);
        return;
    }
    tableButton_->setText(table ? translated("Show as Chart") : translated("Show as Table"));
    canvas_->setVisible(!table);
    if (table && tableStale_) {
        fillTable();
    }
    table_->setVisible(table);
}

bool StorageChartView::showsTable() const {
    return table_->isVisible() || tableButton_->isChecked();
}

void StorageChartView::refreshTable() {
    // Formatting every point's date costs a frame on a long series: a hidden table waits.
    tableStale_ = true;
    if (tableButton_->isChecked()) {
        fillTable();
    }
}

void StorageChartView::fillTable() {
    tableStale_ = false;
    const auto& points = canvas_->points();
    const auto [first, last] = StorageChart::shown(points, canvas_->scale());
    table_->setRowCount(static_cast<int>(last - first));
    int row = 0;
    for (std::size_t index = last; index > first; --index, ++row) {
        const auto& point = points[index - 1];
        table_->setItem(row, 0,
                        new QTableWidgetItem(qText(Formats::abbreviatedDateTime(point.date))));
        auto* size = new QTableWidgetItem(qText(byteString(point.bytes)));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 1, size);
    }
}

} // namespace kestrune
