#pragma once

#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// What one capture measured of storage: each measured folder's total and each volume's space.
struct StorageReading {
    struct Volume {
        // The volume's identity: its file-system UUID, else "name:" and its name.
        std::string identity;
        std::string name;
        std::int64_t freeBytes = 0;
        std::optional<std::int64_t> totalBytes;
        friend bool operator==(const Volume&, const Volume&) = default;
    };
    struct Folder {
        std::string path;
        std::int64_t bytes = 0;
        friend bool operator==(const Folder&, const Folder&) = default;
    };

    Date date;
    // The local calendar day of `date` where it was taken (localDayNumber), which thinning keeps
    // to even after the time zone changed.
    std::int32_t day = 0;
    // The snapshot the reading came from; absent for a reading taken from storage events.
    std::optional<Uuid> snapshot;
    std::vector<Folder> folders;
    std::vector<Volume> volumes;
};

// Sizes over time: one series per folder path and one per volume identity, over a shared list
// of captures. A renamed or removed folder ends its series; a new path begins another.
//
// JSON (the document of "storage-history.json"):
//   {"version":1,
//    "captures":[[date,day],[date,day,"snapshot UUID"],...],      dates ascending
//    "folders":[{"path":"…","points":[[capture,bytes],...]},...], paths ascending by bytes
//    "volumes":[{"id":"…","name":"…","points":[[capture,free],[capture,free,total],...]},...]}
// where `capture` indexes "captures" and rises strictly within a series. Decoding is strict:
// anything else fails the whole document with a DecodingError.
struct StorageHistory {
    static constexpr std::int64_t version = 1;
    // How long thinned points are kept.
    static constexpr double keptSeconds = 731.0 * 86400.0;

    struct Capture {
        Date date;
        std::int32_t day = 0;
        std::optional<Uuid> snapshot;
        friend bool operator==(const Capture&, const Capture&) = default;
    };
    struct FolderPoint {
        std::uint32_t capture = 0;
        std::int64_t bytes = 0;
        friend bool operator==(const FolderPoint&, const FolderPoint&) = default;
    };
    struct VolumePoint {
        std::uint32_t capture = 0;
        std::int64_t freeBytes = 0;
        std::optional<std::int64_t> totalBytes;
        friend bool operator==(const VolumePoint&, const VolumePoint&) = default;
    };
    struct FolderSeries {
        std::string path;
        std::vector<FolderPoint> points;
        friend bool operator==(const FolderSeries&, const FolderSeries&) = default;
    };
    struct VolumeSeries {
        std::string identity;
        // As the newest reading named it.
        std::string name;
        std::vector<VolumePoint> points;
        friend bool operator==(const VolumeSeries&, const VolumeSeries&) = default;
    };

    // Ascending by date; captures of one date in the order they were added.
    std::vector<Capture> captures;
    // Ascending by path (bytes), one per path.
    std::vector<FolderSeries> folders;
    // Ascending by identity (bytes), one per identity.
    std::vector<VolumeSeries> volumes;

    // Whether a capture of this snapshot is held.
    bool contains(const Uuid& snapshot) const;
    const FolderSeries* folder(std::string_view path) const;
    const VolumeSeries* volume(std::string_view identity) const;

    // Adds a reading as a capture of its own, in date order after captures of the same date.
    // A reading of a snapshot already held adds nothing; false then.
    bool add(const StorageReading& reading);

    // Keeps every point dated at or after `fullFrom` (the oldest retained snapshot); of the older
    // ones, each series keeps the last of each day (by date, then the order added) for
    // keptSeconds before `now`. Captures no series points at any more are dropped. True when
    // anything was dropped.
    bool thin(Date fullFrom, Date now);

    static StorageHistory decode(JsonValue& value);
    // Throws EncodingError for a date that is not finite.
    void encode(JsonWriter& writer) const;

    friend bool operator==(const StorageHistory&, const StorageHistory&) = default;
};

StorageHistory decodeStorageHistory(std::string_view json);
std::string encodeStorageHistory(const StorageHistory& history);

} // namespace kestrune
