// Clipboard contents and unit names from other programs: any bytes give a record or nothing,
// always valid UTF-8 in its texts, never a crash.
#include "core/memory/ApplicationUnit.h"
#include "core/memory/ClipboardOffer.h"
#include "core/platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrune;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)ApplicationUnit::applicationID(bytes);
    (void)ApplicationUnit::applicationIDOfCgroup(bytes);
    for (const std::string& name : ApplicationUnit::windowClassNames(bytes)) {
        if (name.empty() || !Text::isValidUtf8(name)) {
            std::abort();
        }
    }
    if (const auto id = ApplicationUnit::desktopFileID(bytes); id && !Text::isValidUtf8(*id)) {
        std::abort();
    }

    // The first byte picks the type the rest is offered as.
    static constexpr std::string_view types[] = {
        ClipboardOffer::textType, ClipboardOffer::uriListType, ClipboardOffer::rtfType,
        ClipboardOffer::pngType,  ClipboardOffer::sourceType,  ClipboardOffer::passwordHintType};
    if (size == 0) {
        return 0;
    }
    ClipboardOffer offer;
    const std::string_view type = types[data[0] % std::size(types)];
    offer.types = {std::string(type), std::string(ClipboardOffer::textType)};
    // A password hint announced but not read is never recorded.
    if (data[0] & 0x80) {
        offer.types.emplace_back(ClipboardOffer::passwordHintType);
    }
    offer.contents.emplace(std::string(type), Bytes(data + 1, data + size));
    if (type != ClipboardOffer::textType) {
        offer.contents.emplace(std::string(ClipboardOffer::textType), Bytes(data + 1, data + size));
    }
    const auto record = ClipboardRecording::record(
        offer, Date(0), [](const std::optional<std::string>&) { return false; });
    if (record && offer.announces(ClipboardOffer::passwordHintType) &&
        !offer.content(ClipboardOffer::passwordHintType)) {
        std::abort();
    }
    if (record &&
        ((record->text && !Text::isValidUtf8(*record->text)) || !Text::isValidUtf8(record->title) ||
         (record->path && !Text::isValidUtf8(*record->path)))) {
        std::abort();
    }
    return 0;
}
