#pragma once

#include "core/activity/SystemActivity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kestrune {

// The activity file's JSON text for a list of records, with where each record's text begins. The
// array is the records' own texts joined by commas, so a list that loses its oldest records and
// gains one is the kept part of this text plus the new record's encoding: the recorder encodes one
// record per write instead of all of them.
class ActivityListText {
public:
    // Encodes every record. Throws EncodingError when one cannot be encoded.
    explicit ActivityListText(const std::vector<SystemActivity>& records);

    // The text of this list without its first `dropped` records and with `record` appended, equal
    // to ActivityFile::encode of that list. Throws EncodingError when the record cannot be
    // encoded. `dropped` must not exceed the number of records.
    ActivityListText following(std::size_t dropped, const SystemActivity& record) const;

    const std::string& text() const { return text_; }

private:
    ActivityListText() = default;

    std::string text_;
    std::vector<std::size_t> starts_;
};

} // namespace kestrune
