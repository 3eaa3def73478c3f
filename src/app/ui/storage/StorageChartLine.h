#pragma once

#include "app/ui/storage/StorageChartGeometry.h"

#include <QImage>
#include <QRectF>
#include <QRgba64>
#include <QSize>

#include <memory>
#include <vector>

class QPainter;

// The storage chart's plot, its grid and series line, painted into an image of its own: stroking a
// long series with a round-joined antialiased pen costs more than a frame, so the chart has it
// painted on the background pool and puts the image down at each paint, the pointer's steps
// included. Widget-free, any thread.
namespace kestrune::StorageChart {

// What a line is painted for. The points are shared with the chart, which replaces them whole,
// so the same points are the same vector.
struct LineInput {
    std::shared_ptr<const std::vector<Point>> points;
    Scale scale;
    // The plot, and the whole widget the image covers, in the widget's coordinates.
    QRectF plot;
    QSize size;
    qreal ratio = 1;
    QRgba64 colour{};
    // The lines across the plot at the size axis' marks.
    QRgba64 grid{};

    // The same points over the same span: the line differs at most in its size and colour.
    bool sameSeries(const LineInput& other) const {
        return points == other.points && scale == other.scale;
    }
    bool operator==(const LineInput& other) const {
        return sameSeries(other) && plot == other.plot && size == other.size &&
               ratio == other.ratio && colour == other.colour && grid == other.grid;
    }
};

// The lines across the plot at the size axis' marks.
void paintGrid(QPainter& painter, const LineInput& input);

// The grid, and over it the shown points joined by the line, clipped to the plot, the point before
// the span leading it in; a lone point as a dot. Transparent elsewhere; `size` at `ratio` device
// pixels a point.
QImage paintLine(const LineInput& input);

} // namespace kestrune::StorageChart
