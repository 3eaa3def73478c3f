/*
 * Keeps one full turn of the ring as ready images, a set for each colour and pixel ratio, and
 * draws the one nearest the turn asked for. A lookup that misses enters an empty set in the map
 * and starts a background job; the finished images come back through deliver(), fill that entry
 * and are announced by painted().
 */
#include "app/ui/workspace/ActivityRingFrames.h"

#include "app/platform/BackgroundWork.h"
#include "app/ui/workspace/CompactActivityIndicator.h"

#include <QPainter>

#include <cmath>

namespace kestrune {

ActivityRingFrames::Key ActivityRingFrames::keyOf(const QColor& colour, qreal ratio) {
    // Rounded to hundredths, so ratios that differ by float noise share a set: 1.25 gives 125.
    return {colour.rgba(), static_cast<int>(std::lround(ratio * 100))};
}

int ActivityRingFrames::frameIndex(qreal turn) {
    // The remainder joins the end of the turn to its start: 0.995 gives 59.7, rounds to 60 and
    // becomes frame 0. A negative turn counts back from the end: -0.25 gives -15, then 45.
    const long index = std::lround(turn * perTurn) % perTurn;
    return static_cast<int>(index < 0 ? index + perTurn : index);
}

std::vector<QImage> ActivityRingFrames::paintFrames(const QColor& colour, qreal ratio) {
    // Rounded up so that a fractional ratio cuts nothing off: 14 at 1.25 is 17.5, so 18 pixels.
    const int pixels = static_cast<int>(std::ceil(activityRingSide * ratio));
    std::vector<QImage> frames;
    frames.reserve(perTurn);
    for (int index = 0; index < perTurn; ++index) {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintActivityRing(painter, QRectF(0, 0, activityRingSide, activityRingSide), colour,
                          static_cast<qreal>(index) / perTurn);
        // The painter must let go of the image before it is moved into the list.
        painter.end();
        frames.push_back(std::move(image));
    }
    return frames;
}

void ActivityRingFrames::prepare(const QColor& colour, qreal ratio) {
    const Key key = keyOf(colour, ratio);
    if (kept_.contains(key)) {
        return;
    }
    // The empty entry marks the set as under way, so later calls return above instead of starting
    // a second job.
    kept_[key];
    QFuture<std::vector<QImage>> painting =
        BackgroundWork::run([colour, ratio] { return paintFrames(colour, ratio); });
    BackgroundWork::deliver(std::move(painting), this, [this, key](std::vector<QImage> frames) {
        kept_[key] = std::move(frames);
        emit painted();
    });
}

const QImage* ActivityRingFrames::frame(const QColor& colour, qreal ratio, qreal turn) {
    const auto found = kept_.find(keyOf(colour, ratio));
    if (found == kept_.end()) {
        prepare(colour, ratio);
        return nullptr;
    }
    // The pointer reaches into the kept set; a std::map leaves it valid when other colours are
    // added.
    return found->second.empty() ? nullptr : &found->second[frameIndex(turn)];
}

void ActivityRingFrames::draw(QPainter& painter, const QRectF& box, const QColor& colour,
                              qreal turn) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
    if (const QImage* image = frame(colour, ratio, turn)) {
        painter.drawImage(box, *image);
    }
}

ActivityRingFrames& ActivityRingFrames::shared() {
    static ActivityRingFrames frames;
    return frames;
}

} // namespace kestrune
