// Clipboard contents, unit names and window properties from other programs: any bytes give a
// record or nothing, always valid UTF-8 in its texts, never a crash.
#include "core/memory/ApplicationUnit.h"
#include "core/memory/ClipboardOffer.h"
#include "core/memory/RefusedCopies.h"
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
    if (const auto id = ApplicationUnit::gtkApplicationID(bytes); id && !Text::isValidUtf8(*id)) {
        std::abort();
    }
    if (ApplicationUnit::propertyWords(bytes).size() != size / 4) {
        std::abort();
    }
    // The halves as a window's properties and as an exclusion entry against a name.
    const std::string_view first = bytes.substr(0, size / 2);
    const std::string_view second = bytes.substr(size / 2);
    (void)ApplicationUnit::onThisMachine(first, second);
    (void)ApplicationUnit::entryNames(first, second);
    WindowProperties window{std::string(first), std::string(second), std::string(first),
                            ApplicationUnit::applicationIDOfCgroup(second)};
    const ApplicationNames names = ApplicationUnit::applicationNames({window, window});
    if ((!names.known() && !names.aliases.empty()) || (names.id && !Text::isValidUtf8(*names.id))) {
        std::abort();
    }
    for (const std::string& alias : names.aliases) {
        if (alias.empty() || !Text::isValidUtf8(alias)) {
            std::abort();
        }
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
    // Every other input's owner names nothing, with the same names in front.
    if ((data[0] & 0x20) != 0) {
        offer.owner = names;
    }
    offer.active = names;
    ClipboardRecording::RecordingRules rules;
    rules.excluded = [](const std::string&) { return false; };
    rules.unidentified = (data[0] & 0x40) != 0;
    const auto record = ClipboardRecording::record(offer, Date(0), rules);
    const Bytes* marker = offer.content(ClipboardOffer::sourceType);
    if (record && !offer.owner.known() && !rules.unidentified && (marker == nullptr || marker->empty())) {
        std::abort();
    }
    // The window in front never names a copy.
    if (record && !offer.owner.known() && (marker == nullptr || marker->empty()) &&
        (record->appID || record->appName)) {
        std::abort();
    }
    if (record && ClipboardRecording::refuses(offer, rules)) {
        std::abort();
    }
    // A refused content stays refused under any other owner.
    ManualClock clock;
    RefusedCopies refused(clock);
    refused.refuse(offer);
    ClipboardOffer again = offer;
    again.owner = {};
    if (size > 1 && !refused.holds(again)) {
        std::abort();
    }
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
