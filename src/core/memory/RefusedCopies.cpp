/*
 * Recognises contents that were refused shortly before, by comparing SHA-256 digests. refuse
 * appends one digest per non-empty content, all with the same time; holds drops expired ones first
 * and then looks for any match, so one shared content is enough.
 */
#include "core/memory/RefusedCopies.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrune {

namespace {

// The contents a record is made of; the writer's marker and the hint say nothing of the copy.
constexpr std::array<std::string_view, 5> copiedTypes = {
    ClipboardOffer::textType, ClipboardOffer::uriListType, ClipboardOffer::rtfType,
    ClipboardOffer::pngType, ClipboardOffer::tiffType};

template <class Visit> void eachContent(const ClipboardOffer& offer, Visit visit) {
    for (const std::string_view type : copiedTypes) {
        // Empty content is left out because all empty contents share one digest, and one refusal
        // would then match unrelated offers.
        if (const Bytes* content = offer.content(type); content != nullptr && !content->empty()) {
            visit(sha256(*content));
        }
    }
}

} // namespace

void RefusedCopies::refuse(const ClipboardOffer& offer) {
    const double now = clock_.continuousNow();
    eachContent(offer, [&](const Sha256Digest& digest) { refused_.push_back({digest, now}); });
    forgetOld();
}

bool RefusedCopies::holds(const ClipboardOffer& offer) {
    forgetOld();
    bool held = false;
    eachContent(offer, [&](const Sha256Digest& digest) {
        held = held || std::any_of(refused_.begin(), refused_.end(),
                                   [&](const Refusal& r) { return r.digest == digest; });
    });
    return held;
}

void RefusedCopies::forgetOld() {
    const double now = clock_.continuousNow();
    std::erase_if(refused_, [now](const Refusal& r) { return now - r.at >= keptSeconds; });
    if (refused_.size() > maxRefusals) {
        // Refusals are appended at the back, so the front holds the oldest: with 4,100 left, the
        // first 4 go.
        refused_.erase(refused_.begin(),
                       refused_.begin() + static_cast<std::ptrdiff_t>(refused_.size() - maxRefusals));
    }
}

} // namespace kestrune
