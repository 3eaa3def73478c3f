/*
 * Keeps size measurements over time as one date-ordered list of captures and, for each folder and
 * volume, a sorted series of points that refer to captures by index. add inserts a reading and
 * shifts the stored indexes when it lands before others; thin drops old points, then old captures
 * that nothing refers to, and renumbers the rest. decode insists on the order that add and thin
 * maintain, because the binary searches depend on it, and encode writes that order out unchanged.
 */
#include "core/storage/StorageHistory.h"

#include "core/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace kestrune {

namespace {

// The key as the file will hold it: a name that is not UTF-8 is written repaired, and two
// series must not meet under one key only when read back.
std::string storedKey(const std::string& key) {
    return Text::isValidUtf8(key) ? key : Text::repairedUtf8(key);
}

// Returns the first series whose key is not below `key`: the match if there is one, else the place
// where a new series keeps the vector sorted.
template <class Series> auto findSeries(std::vector<Series>& all, std::string_view key, auto keyOf) {
    return std::ranges::lower_bound(all, key, std::less<>{},
                                    [&](const Series& series) -> std::string_view {
                                        return keyOf(series);
                                    });
}

// Finds the series for a key or inserts an empty one at its sorted place. The reference holds only
// until the vector next changes, and the caller must put a point in a new series, since decode
// refuses one without points.
template <class Series>
Series& seriesFor(std::vector<Series>& all, const std::string& key, auto keyOf) {
    auto at = findSeries(all, key, keyOf);
    if (at == all.end() || keyOf(*at) != key) {
        at = all.insert(at, Series{});
        // keyOf must return a reference to the member itself, because the new series receives its
        // key through it.
        keyOf(*at) = key;
    }
    return *at;
}

// Puts the point at its capture's place; a second reading of one key in a capture replaces the
// first.
template <class Point> void place(std::vector<Point>& points, Point point) {
    auto at = std::ranges::lower_bound(points, point.capture, {}, &Point::capture);
    if (at != points.end() && at->capture == point.capture) {
        *at = point;
    } else {
        points.insert(at, point);
    }
}

// Makes room for a capture inserted at `inserted`. With 1 inserted, points at 0, 1 and 2 move to
// 0, 2 and 3, so each still refers to its own capture and the order holds.
template <class Point> void shiftFrom(std::vector<Point>& points, std::uint32_t inserted) {
    for (Point& point : points) {
        if (point.capture >= inserted) {
            ++point.capture;
        }
    }
}

// Keeps a series' points of kept captures: all from `fullFrom` on, else the last of each day
// within the kept span.
template <class Point>
bool thinPoints(std::vector<Point>& points, const std::vector<StorageHistory::Capture>& captures,
                Date fullFrom, Date cutoff) {
    // Built for one series at a time, so a folder that is missing from a day's last capture still
    // keeps its own last point of that day.
    std::unordered_map<std::int32_t, std::uint32_t> lastOfDay;
    for (const Point& point : points) {
        const auto& capture = captures[point.capture];
        if (capture.date < fullFrom && capture.date >= cutoff) {
            // Points rise by capture, and captures by date then by the order added.
            lastOfDay[capture.day] = point.capture;
        }
    }
    return std::erase_if(points, [&](const Point& point) {
        const auto& capture = captures[point.capture];
        // Tested before the cutoff, so a point from `fullFrom` on stays even if it is older than
        // the cutoff.
        if (capture.date >= fullFrom) {
            return false;
        }
        if (capture.date < cutoff) {
            return true;
        }
        // The first pass covered the same date range, so `at` finds an entry for each point that
        // gets here. Points of one day at captures 3, 4 and 7 leave only the one at 7.
        return lastOfDay.at(capture.day) != point.capture;
    }) > 0;
}

// Maps each point through `to`, the table from old to new capture indexes. Dropped captures have a
// meaningless 0 there, so no remaining point may refer to one.
template <class Point> void renumber(std::vector<Point>& points, const std::vector<std::uint32_t>& to) {
    for (Point& point : points) {
        point.capture = to[point.capture];
    }
}

// add leaves out negative sizes as well, so loaded and added points obey the same rule.
std::int64_t readSize(JsonValue& value) {
    const std::int64_t bytes = value.readInt64();
    if (bytes < 0) {
        value.fail("A size is negative.");
    }
    return bytes;
}

// Reads a series' points: arrays of a capture index and sizes, indexes rising strictly.
template <class Point>
std::vector<Point> readPoints(JsonValue& value, std::size_t captureCount,
                              FunctionRef<void(Point&, std::size_t position, JsonValue&)> size,
                              std::size_t leastParts, std::size_t mostParts) {
    // The first part of each point is its capture index; the others go to `size` with their
    // position. leastParts and mostParts count the index too, so 2 and 2 mean an index and exactly
    // one size.
    std::vector<Point> points;
    value.forEachElement([&](std::size_t count) { points.reserve(count); },
                         [&](JsonValue& element) {
                             Point point;
                             std::size_t parts = 0;
                             element.forEachElement([&](JsonValue& part) {
                                 if (parts == 0) {
                                     const std::int64_t index = part.readInt64();
                                     // The sign is tested before the cast, which would turn a
                                     // negative index into a huge one.
                                     if (index < 0 || static_cast<std::uint64_t>(index) >= captureCount) {
                                         part.fail("No capture has this index.");
                                     }
                                     // `points` holds finished points only, so back() is the
                                     // previous one. Equal indexes fail too: 0, 2, 2 is refused at
                                     // the third point.
                                     if (!points.empty() &&
                                         static_cast<std::uint32_t>(index) <= points.back().capture) {
                                         part.fail("Points are out of order.");
                                     }
                                     point.capture = static_cast<std::uint32_t>(index);
                                 } else if (parts < mostParts) {
                                     size(point, parts, part);
                                 } else {
                                     part.fail("A point has too many parts.");
                                 }
                                 ++parts;
                             });
                             // Also refuses an empty array, for which no capture index was read at
                             // all.
                             if (parts < leastParts) {
                                 element.fail("A point has too few parts.");
                             }
                             points.push_back(point);
                         });
    return points;
}

} // namespace

// A linear search, since captures are sorted by date and not by snapshot. Captures without a
// snapshot never match.
bool StorageHistory::contains(const Uuid& snapshot) const {
    return std::ranges::any_of(captures,
                               [&](const Capture& capture) { return capture.snapshot == snapshot; });
}

// Gives null when the path has no series. The pointer leads into `folders` and must not be kept
// across a call that changes the history. The path is compared in its stored form, which add
// repairs when it is not UTF-8.
const StorageHistory::FolderSeries* StorageHistory::folder(std::string_view path) const {
    auto at = std::ranges::lower_bound(folders, path, std::less<>{}, &FolderSeries::path);
    return at != folders.end() && at->path == path ? &*at : nullptr;
}

// Searches as folder does, by identity, and the pointer has the same limited life.
const StorageHistory::VolumeSeries* StorageHistory::volume(std::string_view identity) const {
    auto at = std::ranges::lower_bound(volumes, identity, std::less<>{}, &VolumeSeries::identity);
    return at != volumes.end() && at->identity == identity ? &*at : nullptr;
}

bool StorageHistory::add(const StorageReading& reading) {
    // A date that is not finite could break the order the searches need, a snapshot already held
    // would be counted twice, and a capture index must fit in 32 bits. All three are tested before
    // anything changes, so false means the history is as it was.
    if (!std::isfinite(reading.date.secondsSince2001) ||
        (reading.snapshot && contains(*reading.snapshot)) ||
        captures.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // upper_bound places the capture after those of the same date, so they keep the order in which
    // they were added; thinPoints relies on that to find the last of a day.
    const auto at = std::ranges::upper_bound(captures, reading.date, {}, &Capture::date);
    // Computed before the insertion, which invalidates `at`.
    const auto index = static_cast<std::uint32_t>(at - captures.begin());
    captures.insert(at, Capture{reading.date, reading.day, reading.snapshot});
    // False when the capture went to the end, where no stored index changes. Inserted at 1 among
    // three, it gives 2 against a size of 4, and points at 1 and 2 must move to 2 and 3. This has
    // to happen before the new points are placed, or they would be shifted as well.
    if (index + 1 != captures.size()) {
        // A clock set back: a capture dated before others that are held.
        for (FolderSeries& series : folders) {
            shiftFrom(series.points, index);
        }
        for (VolumeSeries& series : volumes) {
            shiftFrom(series.points, index);
        }
    }
    for (const StorageReading::Folder& folder : reading.folders) {
        // Skipped before seriesFor is called, which would otherwise leave a series without points.
        // The capture itself and the reading's other folders stay.
        if (folder.bytes < 0) {
            continue;
        }
        FolderSeries& series =
            seriesFor(folders, storedKey(folder.path), [](auto& series) -> auto& { return series.path; });
        place(series.points, FolderPoint{index, folder.bytes});
    }
    for (const StorageReading::Volume& volume : reading.volumes) {
        // An absent total is accepted; a negative one drops the whole point, its free size
        // included.
        if (volume.freeBytes < 0 || (volume.totalBytes && *volume.totalBytes < 0)) {
            continue;
        }
        VolumeSeries& series = seriesFor(volumes, storedKey(volume.identity),
                                         [](auto& series) -> auto& { return series.identity; });
        place(series.points, VolumePoint{index, volume.freeBytes, volume.totalBytes});
        // The name follows the volume's newest point: a reading dated before that point adds its
        // sizes but does not bring back an older name.
        if (series.points.back().capture == index) {
            series.name = storedKey(volume.name);
        }
    }
    return true;
}

// Thins the points of each series and marks the captures still needed, removes series left empty,
// then closes the gaps in the capture list and renumbers. Returns true when a point or a capture
// was dropped.
bool StorageHistory::thin(Date fullFrom, Date now) {
    bool dropped = false;
    const Date cutoff = now.addingSeconds(-keptSeconds);
    std::vector<bool> used(captures.size(), false);
    for (std::size_t index = 0; index < captures.size(); ++index) {
        // Captures from `fullFrom` on stay even when no point refers to them; older ones need a
        // point that survives.
        used[index] = captures[index].date >= fullFrom;
    }
    for (FolderSeries& series : folders) {
        // thinPoints stands on the left so that it runs for each series; with `dropped` first, the
        // || would skip it after the first removal.
        dropped = thinPoints(series.points, captures, fullFrom, cutoff) || dropped;
        // Marked only after thinning, so that points just dropped do not hold on to their
        // captures.
        for (const FolderPoint& point : series.points) {
            used[point.capture] = true;
        }
    }
    for (VolumeSeries& series : volumes) {
        dropped = thinPoints(series.points, captures, fullFrom, cutoff) || dropped;
        for (const VolumePoint& point : series.points) {
            used[point.capture] = true;
        }
    }
    // An emptied series must go: decode refuses a series without points, and grewTheMost reads the
    // last point of each one.
    std::erase_if(folders, [](const FolderSeries& series) { return series.points.empty(); });
    std::erase_if(volumes, [](const VolumeSeries& series) { return series.points.empty(); });


    std::vector<std::uint32_t> to(captures.size(), 0);
    std::vector<Capture> kept;
    kept.reserve(captures.size());
    for (std::size_t index = 0; index < captures.size(); ++index) {
        if (used[index]) {
            // The new index is the number of captures kept so far. If the first and third of three
            // are used, `to` is 0, 0, 1, and a point at capture 2 moves to 1.
            to[index] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(captures[index]);
        }
    }
    // No capture went, so the indexes are still right, but points may have been dropped from
    // captures that others still use.
    if (kept.size() == captures.size()) {
        return dropped;
    }
    captures = std::move(kept);
    for (FolderSeries& series : folders) {
        renumber(series.points, to);
    }
    for (VolumeSeries& series : volumes) {
        renumber(series.points, to);
    }
    return true;
}

// Reads the fields as they come and checks each rule on the spot, so that the error is raised on
// the value at fault. The flags record which keys were seen, for the order checks between them and
// the tests for missing keys at the end.
StorageHistory StorageHistory::decode(JsonValue& value) {
    StorageHistory history;
    bool sawVersion = false;
    bool sawCaptures = false;
    bool sawFolders = false;
    bool sawVolumes = false;
    value.forEachField([&](std::string_view key, JsonValue& member) {
        if (key == "version") {
            if (member.readInt64() != version) {
                member.fail("Unsupported version.");
            }
            sawVersion = true;
        } else if (key == "captures") {
            // The points of a series were checked against the number of captures known at that
            // time, so the list must not change after them.
            if (sawFolders || sawVolumes) {
                member.fail("Captures come before the series.");
            }
            member.forEachElement(
                [&](std::size_t count) { history.captures.reserve(count); },
                [&](JsonValue& element) {
                    Capture capture;
                    std::size_t parts = 0;
                    element.forEachElement([&](JsonValue& part) {
                        if (parts == 0) {
                            capture.date = part.readDate();
                            // Must come before the order test: comparisons with NaN are false, so
                            // such a date would pass as being in order.
                            if (!std::isfinite(capture.date.secondsSince2001)) {
                                part.fail("A date is not finite.");
                            }
                            // Equal dates pass, as add can store several captures of one date;
                            // only a step back fails.
                            if (!history.captures.empty() &&
                                capture.date < history.captures.back().date) {
                                part.fail("Captures are out of order.");
                            }
                        } else if (parts == 1) {
                            capture.day = part.read<std::int32_t>();
                        } else if (parts == 2) {
                            capture.snapshot = part.readUuid();
                        } else {
                            part.fail("A capture has too many parts.");
                        }
                        ++parts;
                    });
                    // Date and day are required, while the snapshot may be left out, so two or
                    // three parts are valid.
                    if (parts < 2) {
                        element.fail("A capture has too few parts.");
                    }
                    history.captures.push_back(capture);
                });
            sawCaptures = true;
        } else if (key == "folders") {
            // readPoints checks each index against the number of captures, so that list must be
            // complete by now.
            if (!sawCaptures) {
                member.fail("Captures come before the series.");
            }
            member.forEachElement([&](JsonValue& element) {
                FolderSeries series;
                bool sawPath = false;
                bool sawPoints = false;
                element.forEachField([&](std::string_view name, JsonValue& part) {
                    if (name == "path") {
                        series.path = part.readString();
                        sawPath = true;
                    } else if (name == "points") {
                        series.points = readPoints<FolderPoint>(
                            part, history.captures.size(),
                            [](FolderPoint& point, std::size_t, JsonValue& size) {
                                point.bytes = readSize(size);
                            },
                            2, 2);
                        sawPoints = true;
                    } else {
                        part.fail("Unknown key.");
                    }
                });
                if (!sawPath) {
                    element.failMissingKey("path");
                }
                if (!sawPoints) {
                    element.failMissingKey("points");
                }
                // Code that takes the last point of a series, as grewTheMost does, counts on there
                // being one.
                if (series.points.empty()) {
                    element.fail("A series has no points.");
                }
                // Paths must rise strictly: the binary searches need the order, and a repeated
                // path would leave one of its two series out of reach.
                if (!history.folders.empty() && !(history.folders.back().path < series.path)) {
                    element.fail("Folders are out of order or repeated.");
                }
                history.folders.push_back(std::move(series));
            });
            sawFolders = true;
        } else if (key == "volumes") {
            if (!sawCaptures) {
                member.fail("Captures come before the series.");
            }
            member.forEachElement([&](JsonValue& element) {
                VolumeSeries series;
                bool sawIdentity = false;
                bool sawName = false;
                bool sawPoints = false;
                element.forEachField([&](std::string_view name, JsonValue& part) {
                    if (name == "id") {
                        series.identity = part.readString();
                        sawIdentity = true;
                    } else if (name == "name") {
                        series.name = part.readString();
                        sawName = true;
                    } else if (name == "points") {
                        series.points = readPoints<VolumePoint>(
                            part, history.captures.size(),
                            [](VolumePoint& point, std::size_t position, JsonValue& size) {
                                // Position 1 is the free size and position 2 the total. A point
                                // with two parts leaves the total absent, which is not the same as
                                // zero.
                                if (position == 1) {
                                    point.freeBytes = readSize(size);
                                } else {
                                    point.totalBytes = readSize(size);
                                }
                            },
                            2, 3);
                        sawPoints = true;
                    } else {
                        part.fail("Unknown key.");
                    }
                });
                if (!sawIdentity) {
                    element.failMissingKey("id");
                }
                if (!sawName) {
                    element.failMissingKey("name");
                }
                if (!sawPoints) {
                    element.failMissingKey("points");
                }
                if (series.points.empty()) {
                    element.fail("A series has no points.");
                }
                // The same strict order as for folders, here by identity; names may repeat.
                if (!history.volumes.empty() &&
                    !(history.volumes.back().identity < series.identity)) {
                    element.fail("Volumes are out of order or repeated.");
                }
                history.volumes.push_back(std::move(series));
            });
            sawVolumes = true;
        } else {
            member.fail("Unknown key.");
        }
    });
    // All four keys are required, even where a list is empty; encode writes them in that case too.
    if (!sawVersion) {
        value.failMissingKey("version");
    }
    if (!sawCaptures) {
        value.failMissingKey("captures");
    }
    if (!sawFolders) {
        value.failMissingKey("folders");
    }
    if (!sawVolumes) {
        value.failMissingKey("volumes");
    }
    return history;
}

// Captures are written before the two series because decode refuses them in the other order.
// Captures and points are arrays without keys, so the order of the write calls is the format and
// must match the part positions in decode.
void StorageHistory::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("version", version);
    writer.key("captures");
    writer.beginArray();
    for (const Capture& capture : captures) {
        writer.beginArray();
        writer.writeDate(capture.date);
        writer.writeInt(capture.day);
        // Without a snapshot the array ends after two parts, which decode reads back as no
        // snapshot.
        if (capture.snapshot) {
            writer.writeUuid(*capture.snapshot);
        }
        writer.endArray();
    }
    writer.endArray();
    writer.key("folders");
    writer.beginArray();
    // Series and points go out in stored order without sorting; that is already the strictly
    // rising order decode demands.
    for (const FolderSeries& series : folders) {
        writer.beginObject();
        writer.field("path", series.path);
        writer.key("points");
        writer.beginArray();
        for (const FolderPoint& point : series.points) {
            writer.beginArray();
            writer.writeInt(point.capture);
            writer.writeInt(point.bytes);
            writer.endArray();
        }
        writer.endArray();
        writer.endObject();
    }
    writer.endArray();
    writer.key("volumes");
    writer.beginArray();
    for (const VolumeSeries& series : volumes) {
        writer.beginObject();
        writer.field("id", series.identity);
        writer.field("name", series.name);
        writer.key("points");
        writer.beginArray();
        for (const VolumePoint& point : series.points) {
            writer.beginArray();
            writer.writeInt(point.capture);
            writer.writeInt(point.freeBytes);
            // An unknown total is left out rather than written as a zero, which would read back as
            // a measured size.
            if (point.totalBytes) {
                writer.writeInt(*point.totalBytes);
            }
            writer.endArray();
        }
        writer.endArray();
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

StorageHistory decodeStorageHistory(std::string_view json) {
    return decodeJson<StorageHistory>(json);
}

std::string encodeStorageHistory(const StorageHistory& history) {
    return encodeJson(history);
}

} // namespace kestrune
