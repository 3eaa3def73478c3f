/*
 * Answers a column's height queries from four kept widths, overwriting the slots in turn. Both
 * queries go through heightsFor, and invalidate empties the slots.
 */
#include "app/ui/kit/CachedColumnLayout.h"

namespace kestrune {

const CachedColumnLayout::Heights& CachedColumnLayout::heightsFor(int width) const {
    for (const Heights& heights : kept_) {
        if (heights.width == width) {
            return heights;
        }
    }
    Heights& made = kept_[next_];
    next_ = (next_ + 1) % kept_.size();
    // The entry must be stored before the minimum is asked for: the nested height query would
    // otherwise miss it and recurse without end.
    made = {width, QVBoxLayout::heightForWidth(width), 0};
    // The box layout's minimum asks for the height again: kept by then.
    made.minimum = QVBoxLayout::minimumHeightForWidth(width);
    return made;
}

int CachedColumnLayout::heightForWidth(int width) const {
    return hasHeightForWidth() ? heightsFor(width).height : -1;
}

int CachedColumnLayout::minimumHeightForWidth(int width) const {
    return hasHeightForWidth() ? heightsFor(width).minimum : -1;
}

void CachedColumnLayout::invalidate() {
    kept_.fill({});
    QVBoxLayout::invalidate();
}

} // namespace kestrune
