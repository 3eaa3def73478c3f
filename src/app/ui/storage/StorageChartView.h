#pragma once

#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;
class QTableWidget;

// moc cannot read the core's headers: the chart's values are declared here only.
namespace kestrune::StorageChart {
struct Area;
struct LineInput;
struct Point;
struct Scale;
enum class Range;
} // namespace kestrune::StorageChart

namespace kestrune {

class SegmentedControl;

// Draws one series of sizes over time with the kit's painter: a date axis, a size axis in the
// byte format, the point nearest the pointer (or chosen with the arrow keys) with its date and
// size. A click or Return asks for that capture.
class StorageChartCanvas final : public QWidget {
    Q_OBJECT

public:
    explicit StorageChartCanvas(QWidget* parent = nullptr);
    ~StorageChartCanvas() override;

    void setPoints(std::vector<StorageChart::Point> points);
    void setRange(StorageChart::Range range);
    StorageChart::Range range() const;
    const std::vector<StorageChart::Point>& points() const;
    const StorageChart::Scale& scale() const;
    // The plot's rectangle inside the widget.
    StorageChart::Area plotArea() const;
    // The point marked, by the pointer or the keys.
    std::optional<std::size_t> marked() const;
    void setMarked(std::optional<std::size_t> index);
    // "Dec 14, 2026, 9:05 AM · 1.2 GB".
    static QString pointText(const StorageChart::Point& point);
    // The series' line for the points, range, size and colour shown now is painted and kept.
    bool lineReady() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The capture of the point at that date, in seconds since 2001.
    void pointChosen(double date);
    // The line for what is shown now came from the background pool; the chart repaints.
    void lineDrawn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where the mark of that point is drawn: its line across the plot and its dot.
    QRect markRect(std::optional<std::size_t> index) const;
    // What the line is painted for now.
    StorageChart::LineInput wantedLine() const;
    // Puts down the kept grid and line, or those of the same series at another size stretched to
    // the plot (else the grid alone) until its own come; starts painting the wanted ones when none
    // are under way.
    void putDownLine(QPainter& painter, const StorageChart::LineInput& wanted);

    struct State;
    std::unique_ptr<State> state_;
};

// The chart with its title, the ranges Week / Month / Year / All and "Show as Table", which puts
// a list of dates and sizes in its place for whoever cannot use the drawing. The list is filled
// only while it is shown: until then it keeps what it last listed.
class StorageChartView final : public QWidget {
    Q_OBJECT

public:
    explicit StorageChartView(QWidget* parent = nullptr);

    void setSeries(const QString& title, std::vector<StorageChart::Point> points);
    void setRange(StorageChart::Range range);
    StorageChart::Range range() const;
    void setShowsTable(bool table);
    bool showsTable() const;

    StorageChartCanvas* canvas() const { return canvas_; }
    QTableWidget* table() const { return table_; }
    QPushButton* tableButton() const { return tableButton_; }
    SegmentedControl* ranges() const { return ranges_; }
    QLabel* title() const { return title_; }

signals:
    // The capture of that time (seconds since 2001) is asked for.
    void captureChosen(double date);
    void rangeChanged();

private:
    // Fills the table now when it is shown, else once it is.
    void refreshTable();
    void fillTable();

    QLabel* title_ = nullptr;
    SegmentedControl* ranges_ = nullptr;
    QPushButton* tableButton_ = nullptr;
    StorageChartCanvas* canvas_ = nullptr;
    QTableWidget* table_ = nullptr;
    bool tableStale_ = true;
};

} // namespace kestrune
