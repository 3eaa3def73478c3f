/*
 * Explains a folder's growth or shrinkage by its children: pairs the two breakdowns by name, keeps
 * the children whose size changed, ranks them and cuts the list to the limit. What the listed
 * children leave unexplained becomes the remainder, so it has to be computed after the cut.
 */
#include "core/journal/StorageBreakdown.h"

#include "core/platform/Checked.h"
#include "core/platform/Text.h"

#include <algorithm>

namespace kestrune {

std::int64_t StorageContribution::delta() const {
    return Checked::sub(after, before);
}

StorageBreakdown StorageBreakdown::make(const FolderSize& before, const FolderSize& after,
                                        std::int64_t limit) {
    StorageBreakdown result;
    // An empty breakdown is accepted for a folder of 0 bytes, so one that grew from nothing lists
    // its children as growth from 0.
    if ((before.breakdown.empty() && before.bytes != 0) ||
        (after.breakdown.empty() && after.bytes != 0)) {
        return result;
    }
    result.isAvailable = true;

    // Both breakdowns are ordered by name, so one merge pass visits every name once.
    std::vector<StorageContribution> changed;
    auto earlier = before.breakdown.begin();
    auto later = after.breakdown.begin();
    while (earlier != before.breakdown.end() || later != after.breakdown.end()) {
        StorageContribution contribution;
        // The end checks come first, so neither iterator is read past its end. For a=5, b=3 before
        // and b=4, c=2 after, the passes yield a from 5 to 0, b from 3 to 4 and c from 0 to 2.
        if (later == after.breakdown.end() ||
            (earlier != before.breakdown.end() && earlier->first < later->first)) {
            contribution = {earlier->first, earlier->second, 0};
            ++earlier;
        } else if (earlier == before.breakdown.end() || later->first < earlier->first) {
            contribution = {later->first, 0, later->second};
            ++later;
        } else {
            contribution = {later->first, earlier->second, later->second};
            ++earlier;
            ++later;
        }
        if (contribution.delta() != 0) {
            changed.push_back(std::move(contribution));
        }
    }

    std::sort(changed.begin(), changed.end(),
              [](const StorageContribution& a, const StorageContribution& b) {
                  const std::int64_t magnitudeA = Checked::abs(a.delta());
                  const std::int64_t magnitudeB = Checked::abs(b.delta());
                  if (magnitudeA != magnitudeB) {
                      return magnitudeA > magnitudeB;
                  }
                  // Canonically equivalent names are distinct keys; bytes keep the order total.
                  if (const int order = Text::codePointCompare(a.name, b.name); order != 0) {
                      return order < 0;
                  }
                  return a.name < b.name;
              });

    // The sign is tested before the cast, since a negative limit would turn into a huge unsigned
    // count and list everything.
    const std::size_t listed =
        limit <= 0 ? 0 : std::min(changed.size(), static_cast<std::size_t>(limit));
    changed.resize(listed);
    result.contributions = std::move(changed);

    // Computed wide and clamped once, so the remainder does not depend on where a step saturated.
    __extension__ using Wide = __int128;
    // For a total going from 100 to 150 with listed changes of +40 and -5, the remainder is 50 -
    // 40 + 5 = 15. Changed children beyond the limit are part of it.
    Wide other = static_cast<Wide>(after.bytes) - static_cast<Wide>(before.bytes);
    for (const StorageContribution& contribution : result.contributions) {
        other -= contribution.delta();
    }
    result.otherDelta =
        static_cast<std::int64_t>(std::clamp<Wide>(other, Checked::minimum, Checked::maximum));
    return result;
}

} // namespace kestrune
