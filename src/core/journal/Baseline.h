#pragma once

#include "core/journal/Snapshot.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Uuid.h"

#include <string>

namespace kestrune {

// A snapshot saved under a name, to be opened as a timeline or compared with the latest state.
// It holds its own copy of the snapshot, so it outlives the journal's retention. Its identity is
// `id`: two baselines of the same snapshot under the same name are still two baselines.
struct Baseline {
    Uuid id;
    // As the user gave it; trimming and shortening are the caller's.
    std::string name;
    Snapshot snapshot;

    // A baseline with a new random identifier; the name is kept unchanged.
    static Baseline make(std::string name, Snapshot snapshot);

    static Baseline decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const Baseline&, const Baseline&) = default;
};

} // namespace kestrune
