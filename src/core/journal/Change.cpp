/*
 * Creates changes, converts them to and from JSON and prepares package values for display. The
 * position of a type in Change::Payload ties everything together: caseNames turns it into the JSON
 * key, caseIndex() turns the key back into it, and readPayload() picks the type to read by it.
 * These three must keep the same order. On writing, std::visit hands the held type to
 * writeInner(), which chooses the inner keys by the members that type has.
 */
#include "core/journal/Change.h"

#include "core/journal/VersionText.h"

#include <array>

namespace kestrune {

namespace {

// Indexed like Change::Payload.
constexpr std::array<std::string_view, std::variant_size_v<Change::Payload>> caseNames = {
    "metadataChanged",    "operatingSystemChanged", "applicationInstalled", "applicationRemoved",
    "applicationUpdated", "backgroundAdded",        "backgroundRemoved",    "backgroundChanged",
    "folderSizeChanged",  "freeDiskSpaceChanged",   "trashBecameEmpty"};

// The result equals the payload.index() of the named case. An unknown key gives nullopt, which
// decode() takes as a key to ignore.
std::optional<std::size_t> caseIndex(std::string_view key) {
    for (std::size_t index = 0; index < caseNames.size(); ++index) {
        if (caseNames[index] == key) {
            return index;
        }
    }
    return std::nullopt;
}

// Works for any case type with `before` and `after`, whatever their types. For metadataChanged
// both are optional.
template <class Pair> Pair readPair(JsonValue& inner) {
    Pair pair;
    inner.readObject(field("before", pair.before), field("after", pair.after));
    return pair;
}

// The record is read on its own first, because the case types name their one member differently
// (`application` or `item`). Brace initialisation then fills it whatever its name.
template <class Single, class Value> Single readSingle(JsonValue& inner) {
    Value value;
    inner.readObject(field("_0", value));
    return Single{std::move(value)};
}

// The numbers are positions in Change::Payload. Index 10, the Trash case, falls to the default,
// and so would a case added later without a label of its own, so a new case needs one here.
Change::Payload readPayload(std::size_t index, JsonValue& inner) {
    switch (index) {
    case 0:
        return readPair<Change::MetadataChanged>(inner);
    case 1:
        return readPair<Change::OperatingSystemChanged>(inner);
    case 2:
        return readSingle<Change::ApplicationInstalled, Application>(inner);
    case 3:
        return readSingle<Change::ApplicationRemoved, Application>(inner);
    case 4:
        return readPair<Change::ApplicationUpdated>(inner);
    case 5:
        return readSingle<Change::BackgroundAdded, BackgroundItem>(inner);
    case 6:
        return readSingle<Change::BackgroundRemoved, BackgroundItem>(inner);
    case 7:
        return readPair<Change::BackgroundChanged>(inner);
    case 8:
        return readPair<Change::FolderSizeChanged>(inner);
    case 9:
        return readPair<Change::FreeDiskSpaceChanged>(inner);
    default: {
        Change::TrashBecameEmpty trash;
        inner.readObject(field("path", trash.path),
                         field("previousItemCount", trash.previousItemCount));
        return trash;
    }
    }
}

// Serves both for no case key and for more than one. It never returns, which lets decode() go on
// without checking again.
[[noreturn]] void failKeyCount(const JsonValue& value) {
    throw DecodingError(DecodingError::Kind::typeMismatch, value.path(),
                        "Invalid number of keys found, expected one.");
}

// The branch is picked at compile time and the others are discarded, so each type needs only the
// members its own branch uses. A type with none of the tested members must have those of the Trash
// case to compile.
template <class Case> void writeInner(JsonWriter& writer, const Case& change) {
    writer.beginObject();
    if constexpr (requires { change.before; }) {
        writer.field("before", change.before);
        writer.field("after", change.after);
    } else if constexpr (requires { change.application; }) {
        writer.field("_0", change.application);
    } else if constexpr (requires { change.item; }) {
        writer.field("_0", change.item);
    } else {
        writer.field("path", change.path);
        writer.field("previousItemCount", change.previousItemCount);
    }
    writer.endObject();
}

} // namespace

Change Change::metadataChanged(std::optional<ObservedMetadata> before,
                               std::optional<ObservedMetadata> after) {
    return Change{MetadataChanged{std::move(before), std::move(after)}};
}
Change Change::operatingSystemChanged(OperatingSystemObservation before,
                                      OperatingSystemObservation after) {
    return Change{OperatingSystemChanged{std::move(before), std::move(after)}};
}
Change Change::applicationInstalled(Application application) {
    return Change{ApplicationInstalled{std::move(application)}};
}
Change Change::applicationRemoved(Application application) {
    return Change{ApplicationRemoved{std::move(application)}};
}
Change Change::applicationUpdated(Application before, Application after) {
    return Change{ApplicationUpdated{std::move(before), std::move(after)}};
}
Change Change::backgroundAdded(BackgroundItem item) {
    return Change{BackgroundAdded{std::move(item)}};
}
Change Change::backgroundRemoved(BackgroundItem item) {
    return Change{BackgroundRemoved{std::move(item)}};
}
Change Change::backgroundChanged(BackgroundItem before, BackgroundItem after) {
    return Change{BackgroundChanged{std::move(before), std::move(after)}};
}
Change Change::folderSizeChanged(FolderSize before, FolderSize after) {
    return Change{FolderSizeChanged{std::move(before), std::move(after)}};
}
Change Change::freeDiskSpaceChanged(std::int64_t before, std::int64_t after) {
    return Change{FreeDiskSpaceChanged{before, after}};
}
Change Change::trashBecameEmpty(std::string path, std::int64_t previousItemCount) {
    return Change{TrashBecameEmpty{std::move(path), previousItemCount}};
}

std::string_view Change::caseName() const {
    // Every alternative has a name, since the array's size is taken from the variant.
    return caseNames[payload.index()];
}

Change Change::decode(JsonValue& value) {
    std::optional<Payload> payload;
    // Two case keys fail as such, before either payload is read.
    int caseKeys = 0;
    value.forEachFieldKeysFirst(
        [&](std::string_view key) {
            // The count rises only for known names: an unknown key beside "applicationInstalled"
            // leaves it at 1, while "applicationInstalled" beside "applicationRemoved" reaches 2
            // and throws.
            if (caseIndex(key) && ++caseKeys > 1) {
                failKeyCount(value);
            }
        },
        [&](std::string_view key, JsonValue& inner) {
            const auto index = caseIndex(key);
            if (!index) {
                return;
            }
            // Keeps a further case key from silently replacing a payload that was already read.
            if (payload) {
                failKeyCount(value);
            }
            payload = readPayload(*index, inner);
        });
    // Reached with no payload when the object is empty or holds only unknown keys.
    if (!payload) {
        failKeyCount(value);
    }
    return Change{std::move(*payload)};
}

void Change::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.key(caseName());
    // The visitor is generic, so writeInner() is instantiated once for each case type.
    std::visit([&](const auto& change) { writeInner(writer, change); }, payload);
    writer.endObject();
}

std::pair<std::string, std::string> shownPackageValues(const Change::MetadataChanged& change,
                                                       EventWording wording) {
    const auto value = [&](const std::optional<ObservedMetadata>& side) {
        return side ? side->value : wording.translate("Not present");
    };
    std::pair<std::string, std::string> shown{value(change.before), value(change.after)};
    const auto dpkg = [](const std::optional<ObservedMetadata>& side) {
        return side && side->manager == ObservedMetadata::PackageManager::dpkg;
    };
    // Two dpkg versions are passed on together, since stripping each alone could hide the change:
    // "1:2.0" and "2:2.0" would both read "2.0".
    if (dpkg(change.before) && dpkg(change.after)) {
        return withoutEpochs(shown.first, shown.second);
    }
    // At most one side is dpkg's from here on, so there is no second dpkg version to confuse it
    // with. The other side, be it "Not present" or another manager's value, stays as it is.
    if (dpkg(change.before)) {
        shown.first = withoutEpoch(shown.first);
    }
    if (dpkg(change.after)) {
        shown.second = withoutEpoch(shown.second);
    }
    return shown;
}

} // namespace kestrune
