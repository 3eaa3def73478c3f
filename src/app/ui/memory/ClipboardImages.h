#pragma once

#include "core/memory/MemoryRecord.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace kestrune {

// Copied images, decoded once and scaled to the box they are shown in, kept by record id and box.
// A payload that is not an image, is damaged, or claims more pixels than `allocationLimitMB`
// allows is remembered as no image and never decoded again. Main thread only.
class ClipboardImages {
public:
    static constexpr int allocationLimitMB = 64;
    static constexpr std::size_t capacity = 512;

    // The record's image scaled to fit `box` (aspect ratio kept, never enlarged), or nothing when
    // it is no image clip or its payload does not decode. `scale`: device pixels per point.
    std::optional<QImage> image(const MemoryRecord& record, QSize box, qreal scale = 1);
    // How many payloads were decoded so far (a decode that failed counts too).
    std::size_t decodes() const { return decodes_; }

    // The one cache the memory views share.
    static ClipboardImages& shared();

    // Decodes one payload as an image no larger than `box` in device pixels.
    static std::optional<QImage> decode(const Bytes& payload, QSize box);
    // Whether a record shows an image at all: an "Image" clip that carries its payload.
    static bool isImageClip(const MemoryRecord& record);

private:
    std::map<std::pair<std::string, std::pair<int, int>>, std::optional<QImage>> kept_;
    std::size_t decodes_ = 0;
};

} // namespace kestrune
