#include "app/ui/memory/ClipboardImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace kestrune {

bool ClipboardImages::isImageClip(const MemoryRecord& record) {
    return record.contentType && *record.contentType == "Image" && record.payload &&
           !record.payload->empty();
}

std::optional<QImage> ClipboardImages::decode(const Bytes& payload, QSize box) {
    if (payload.empty() || box.isEmpty()) {
        return std::nullopt;
    }
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(payload.data()),
                                              static_cast<qsizetype>(payload.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMB);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    // The declared size alone must fit the limit: a small file can claim a huge canvas.
    const double bytes = double(size.width()) * double(size.height()) * 4;
    if (bytes > double(allocationLimitMB) * 1024 * 1024) {
        return std::nullopt;
    }
    const QSize target = size.scaled(box, Qt::KeepAspectRatio).boundedTo(size);
    if (target != size && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    if (image.size() != target && !target.isEmpty()) {
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

std::optional<QImage> ClipboardImages::image(const MemoryRecord& record, QSize box, qreal scale) {
    if (!isImageClip(record)) {
        return std::nullopt;
    }
    const QSize pixels(static_cast<int>(std::ceil(box.width() * scale)),
                       static_cast<int>(std::ceil(box.height() * scale)));
    auto key = std::make_pair(record.id, std::make_pair(pixels.width(), pixels.height()));
    if (const auto found = kept_.find(key); found != kept_.end()) {
        return found->second;
    }
    if (kept_.size() >= capacity) {
        kept_.clear();
    }
    ++decodes_;
    std::optional<QImage> decoded = decode(*record.payload, pixels);
    if (decoded) {
        decoded->setDevicePixelRatio(scale);
    }
    kept_.emplace(std::move(key), decoded);
    return decoded;
}

ClipboardImages& ClipboardImages::shared() {
    static ClipboardImages images;
    return images;
}

} // namespace kestrune
