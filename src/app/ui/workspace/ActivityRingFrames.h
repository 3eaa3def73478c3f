#pragma once

#include <QColor>
#include <QImage>
#include <QObject>

#include <map>
#include <utility>
#include <vector>

class QPainter;

namespace kestrune {

// The turning ring's frames, painted ahead on the background pool and drawn as images. Qt's
// raster engine splits an antialiased fill of many spans, as the ring's is, across its own
// painting threads and waits for them: painted afresh at every frame of its turn, the ring held
// the main thread waiting for threads a busy machine had not run yet. Main thread only.
class ActivityRingFrames final : public QObject {
    Q_OBJECT

public:
    // Frames per turn: one every 6 degrees.
    static constexpr int perTurn = 60;

    // Draws the ring of activityRingSide in `box` at the frame nearest `turn`; draws nothing
    // while that colour's frames are being painted, and painted() follows.
    void draw(QPainter& painter, const QRectF& box, const QColor& colour, qreal turn);
    // Starts painting a colour's frames at a pixel ratio, so that they are there before the
    // ring is first shown.
    void prepare(const QColor& colour, qreal ratio);
    // The frame nearest `turn` (0 to 1), or null while the frames are being painted.
    const QImage* frame(const QColor& colour, qreal ratio, qreal turn);

    // The frames of one colour and pixel ratio: frame i turned by i / perTurn.
    static std::vector<QImage> paintFrames(const QColor& colour, qreal ratio);
    static int frameIndex(qreal turn);

    // The frames every ring shares.
    static ActivityRingFrames& shared();

signals:
    // A colour's frames arrived: a ring that drew nothing draws again.
    void painted();

private:
    // The colour with its opacity, and the pixel ratio in hundredths.
    using Key = std::pair<QRgb, int>;
    static Key keyOf(const QColor& colour, qreal ratio);

    // Empty while its frames are being painted.
    std::map<Key, std::vector<QImage>> kept_;
};

} // namespace kestrune
