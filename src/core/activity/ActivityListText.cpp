/*
 * Assembles the array by hand and notes each record's offset just before appending its encoding.
 * following() copies the kept tail in one piece and shifts its offsets.
 */
#include "core/activity/ActivityListText.h"

namespace kestrune {

ActivityListText::ActivityListText(const std::vector<SystemActivity>& records) {
    starts_.reserve(records.size());
    text_ = "[";
    for (const auto& record : records) {
        if (!starts_.empty()) {
            text_ += ',';
        }
        starts_.push_back(text_.size());
        text_ += encodeJson(record);
    }
    text_ += ']';
}

ActivityListText ActivityListText::following(std::size_t dropped,
                                             const SystemActivity& record) const {
    const std::string encoded = encodeJson(record);
    ActivityListText next;
    next.starts_.reserve(starts_.size() - dropped + 1);
    // Nothing is kept, which includes an empty list; starts_[dropped] would lie past the end.
    if (dropped == starts_.size()) {
        next.text_.reserve(encoded.size() + 2);
        next.text_ = "[";
    } else {
        // Without the closing bracket.
        const std::size_t first = starts_[dropped];
        // For "[A,B]" with starts 1 and 3, dropping one gives first = 3 and keptSize = 5 - 1 - 3 =
        // 1, the "B". Appending C makes "[B,C]" with starts 3 - 3 + 1 = 1 and 3.
        const std::size_t keptSize = text_.size() - 1 - first;
        next.text_.reserve(keptSize + encoded.size() + 3);
        next.text_ = "[";
        next.text_.append(text_, first, keptSize);
        next.text_ += ',';
        for (std::size_t index = dropped; index < starts_.size(); ++index) {
            next.starts_.push_back(starts_[index] - first + 1);
        }
    }
    next.starts_.push_back(next.text_.size());
    next.text_ += encoded;
    next.text_ += ']';
    return next;
}

} // namespace kestrune
