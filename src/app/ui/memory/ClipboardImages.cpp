/*
 * Turns the payloads of image clips into pictures scaled for display and remembers each result,
 * failures included. A request, immediate or deferred, first looks among the kept results under
 * the record's id and pixel size, and decodes only when nothing is there. Deferred requests for
 * the same key gather in one waiting list while a single background decode runs; its delivery
 * keeps the result and then answers them all.
 */
#include "app/ui/memory/ClipboardImages.h"

#include "app/platform/BackgroundWork.h"
#include "core/memory/ClipboardOffer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace kestrune {

// The other methods dereference the payload only after this check has passed.
bool ClipboardImages::isImageClip(const MemoryRecord& record) {
    return record.contentType && *record.contentType == "Image" && record.payload &&
           !record.payload->empty();
}

QByteArray ClipboardImages::readerFormat(const std::optional<std::string>& pasteboardType) {
    if (!pasteboardType) {
        return {};
    }
    const std::string type = ClipboardRecording::mimeType(*pasteboardType);
    if (type == ClipboardOffer::pngType) {
        return QByteArrayLiteral("png");
    }
    if (type == ClipboardOffer::tiffType) {
        return QByteArrayLiteral("tiff");
    }
    return {};
}

std::optional<QImage> ClipboardImages::decode(const Bytes& payload, const QByteArray& format,
                                              QSize box) {
    if (payload.empty() || format.isEmpty() || box.isEmpty()) {
        return std::nullopt;
    }
    // The bytes are wrapped, not copied, so the payload must stay alive until reading ends.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(payload.data()),
                                              static_cast<qsizetype>(payload.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only the declared format's handler: without these, a payload it refuses would go to
    // whichever installed plugin recognises its bytes.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    // The declared size alone must fit the limit: a small file can claim a huge canvas. Checked
    // here, not through QImageReader's allocation limit, which is one setting of the whole process
    // that decodes on other threads read meanwhile.
    const double bytes = double(size.width()) * double(size.height()) * 4;
    // Four bytes are counted for each pixel, in doubles so that a huge claimed size cannot
    // overflow. The limit is 67,108,864 bytes: 4096 by 4096 just fits, 4097 by 4096 does not.
    if (bytes > double(allocationLimitMB) * 1024 * 1024) {
        return std::nullopt;
    }
    // For a box of 140 by 100, an image of 1400 by 500 gets 140 by 50, while one of 20 by 10 would
    // grow to 140 by 70 and is held at its own size.
    const QSize target = size.scaled(box, Qt::KeepAspectRatio).boundedTo(size);
    if (target != size && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // Handlers that cannot scale while reading deliver the full size, which is reduced here.
    if (image.size() != target && !target.isEmpty()) {
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

ClipboardImages::Key ClipboardImages::keyOf(const MemoryRecord& record, QSize box, qreal scale) {
    // Sizes are in device pixels, rounded up: 70 by 50 at a scale of 1.25 gives 88 by 63. The
    // payload is not part of the key, so new content under an old id would still find the old
    // image.
    return {record.id,
            {static_cast<int>(std::ceil(box.width() * scale)),
             static_cast<int>(std::ceil(box.height() * scale))}};
}

void ClipboardImages::keep(Key key, std::optional<QImage> image) {
    // A full cache is emptied whole; images dropped this way are decoded again when next asked
    // for.
    if (kept_.size() >= capacity) {
        kept_.clear();
    }
    kept_.insert_or_assign(std::move(key), std::move(image));
}

std::optional<QImage> ClipboardImages::image(const MemoryRecord& record, QSize box, qreal scale) {
    if (!isImageClip(record)) {
        return std::nullopt;
    }
    Key key = keyOf(record, box, scale);
    if (const auto found = kept_.find(key); found != kept_.end()) {
        // This may be a remembered failure, which is returned without another try.
        return found->second;
    }
    ++decodes_;
    std::optional<QImage> decoded = decode(*record.payload, readerFormat(record.pasteboardType),
                                           QSize(key.second.first, key.second.second));
    if (decoded) {
        decoded->setDevicePixelRatio(scale);
    }
    keep(std::move(key), decoded);
    return decoded;
}

void ClipboardImages::imageLater(const MemoryRecord& record, QSize box, qreal scale,
                                 QObject* receiver, Ready ready) {
    if (!isImageClip(record)) {
        ready(std::nullopt);
        return;
    }
    Key key = keyOf(record, box, scale);
    if (const auto found = kept_.find(key); found != kept_.end()) {
        ready(found->second);
        return;
    }
    std::vector<Waiting>& waiting = waiting_[key];
    waiting.push_back({receiver, std::move(ready)});
    // A longer list means a decode for this key is already running and will answer this caller
    // too.
    if (waiting.size() > 1) {
        return;
    }
    ++decodes_;
    const QSize pixels(key.second.first, key.second.second);
    // The payload is shared, not copied, and outlives the record if need be.
    QFuture<std::optional<QImage>> decoding = BackgroundWork::run(
        [payload = *record.payload, format = readerFormat(record.pasteboardType), pixels] {
            return decode(payload, format, pixels);
        });
    BackgroundWork::deliver(std::move(decoding), context_.get(),
                            [this, key, scale](std::optional<QImage> decoded) {
                                if (decoded) {
                                    decoded->setDevicePixelRatio(scale);
                                }
                                keep(key, decoded);
                                // The list is taken out and its entry erased before any callback
                                // runs, since a callback may ask for another image and change the
                                // map. The result is already kept by then, so asking for the same
                                // one again finds it.
                                std::vector<Waiting> waiting = std::move(waiting_[key]);
                                waiting_.erase(key);
                                for (const Waiting& each : waiting) {
                                    // Empty when the receiver was destroyed during the decode; the
                                    // others still get their answer.
                                    if (each.receiver) {
                                        each.ready(decoded);
                                    }
                                }
                            });
}

ClipboardImages& ClipboardImages::shared() {
    static ClipboardImages images;
    return images;
}

} // namespace kestrune
