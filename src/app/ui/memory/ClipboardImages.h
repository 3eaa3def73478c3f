#pragma once

#include "core/memory/MemoryRecord.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// Copied images, decoded once and scaled to the box they are shown in, kept by record id and box.
// A payload is read only as the type it was recorded under (its `pasteboardType`), never as what
// its bytes look like: clipboard bytes come from any application, and no other image plugin may
// parse them. A payload that is not an image of its type, is damaged, or claims more pixels than
// `allocationLimitMB` allows is remembered as no image and never decoded again. Main thread only;
// the decoding of imageLater() runs on the background pool.
class ClipboardImages {
public:
    using Ready = std::function<void(const std::optional<QImage>& image)>;

    static constexpr int allocationLimitMB = 64;
    static constexpr std::size_t capacity = 512;

    // The record's image scaled to fit `box` (aspect ratio kept, never enlarged), or nothing when
    // it is no image clip or its payload does not decode. `scale`: device pixels per point.
    std::optional<QImage> image(const MemoryRecord& record, QSize box, qreal scale = 1);
    // The same without holding the main thread: `ready` gets the image at once when it is kept,
    // else on the main thread once the pool has decoded it, and never once `receiver` is gone. A
    // record asked for again while it decodes is decoded once.
    void imageLater(const MemoryRecord& record, QSize box, qreal scale, QObject* receiver,
                    Ready ready);
    // How many decodes imageLater() has started that have not come back yet.
    std::size_t pending() const { return waiting_.size(); }
    // How many payloads were decoded so far (a decode that failed counts too).
    std::size_t decodes() const { return decodes_; }

    // The one cache the memory views share.
    static ClipboardImages& shared();

    // Decodes one payload as an image of `format` (a QImageReader format) no larger than `box` in
    // device pixels; nothing when `format` is empty.
    static std::optional<QImage> decode(const Bytes& payload, const QByteArray& format, QSize box);
    // The QImageReader format of a clip's declared type: "png" for PNG, "tiff" for TIFF, under
    // their MIME or older names; empty for any other type or none.
    static QByteArray readerFormat(const std::optional<std::string>& pasteboardType);
    // Whether a record shows an image at all: an "Image" clip that carries its payload.
    static bool isImageClip(const MemoryRecord& record);

private:
    using Key = std::pair<std::string, std::pair<int, int>>;
    struct Waiting {
        QPointer<QObject> receiver;
        Ready ready;
    };

    static Key keyOf(const MemoryRecord& record, QSize box, qreal scale);
    void keep(Key key, std::optional<QImage> image);

    std::map<Key, std::optional<QImage>> kept_;
    std::map<Key, std::vector<Waiting>> waiting_;
    // Receives the pool's results; gone with the cache, and results with it.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    std::size_t decodes_ = 0;
};

} // namespace kestrune
