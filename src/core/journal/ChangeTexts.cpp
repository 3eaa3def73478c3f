/*
 * Builds the title and subtitle of a journal event from the payload of its first change.
 * changeTitle and changeSubtitle each make one Words, which carries the language and the form of
 * names, and visit the payload; cases that need more than a phrase go to a helper that takes that
 * Words. Templates are translated first and filled afterwards, so a translation can place its
 * values freely. Some cases also read the event itself: its stored title, its volume context or
 * the last measured size of a removed application. No state is kept between calls.
 */
#include "core/journal/ChangeTexts.h"

#include "core/journal/ByteCountFormat.h"
#include "core/journal/DiffEngine.h"
#include "core/journal/Event.h"
#include "core/journal/StorageBreakdown.h"
#include "core/journal/VersionText.h"
#include "core/platform/Checked.h"
#include "core/platform/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace kestrune {

namespace {

constexpr std::string_view separator = " · ";
// Compared with the lowercased stored title, so this text has to stay in lower case to match.
constexpr std::string_view addedSuffix = ": new background item";
// Length of addedSuffix in graphemes: the colon and three spaces make 4, the words 3 + 10 + 4 make
// 17, together 21. Changing the suffix means changing this number too, or backgroundAddedTitle
// cuts the name at the wrong place.
constexpr std::size_t addedSuffixCharacters = 21;
// Folder subtitles name at most this many children.
constexpr std::int64_t breakdownLimit = 8;

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test comes first: with a text shorter than the suffix the subtraction would wrap
    // around and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The words of one event, in one language, with its names in one form.
class Words {
public:
    Words(NameForm names, EventWording wording) : names_(names), wording_(wording) {}

    std::string name(std::string_view text) const { return shownName(text, names_); }
    EventWording wording() const { return wording_; }

    // The parameter hides the method of the same name, hence this->name in these three phrases.
    std::string installed(std::string_view name) const {
        // TRANSLATORS: {name} is an application's or a package's name, as "Firefox".
        return fillIn(wording_.translate("{name} Installed"), {{"name", this->name(name)}});
    }
    std::string removed(std::string_view name) const {
        // TRANSLATORS: {name} is an application's, a package's or a configuration file's name.
        return fillIn(wording_.translate("{name} Removed"), {{"name", this->name(name)}});
    }
    std::string changed(std::string_view name) const {
        // TRANSLATORS: {name} is a package's or a configuration file's name, as "wget".
        return fillIn(wording_.translate("{name} Changed"), {{"name", this->name(name)}});
    }

    std::string bytes(std::int64_t count) const { return byteString(count, wording_); }
    std::string signedBytes(std::int64_t count) const {
        // This method hides the free function of the same name, so the namespace is spelled out;
        // unqualified, the call would find the one-argument method and fail to compile.
        return kestrune::signedBytes(count, wording_);
    }

    // The count is used twice: as an unsigned number it picks the plural form, and as text it
    // fills {count}. It must not be negative, or the cast would wrap it to a huge number. In
    // English, 1 gives "Previously 1 item" and 12 gives "Previously 12 items".
    std::string itemCount(std::int64_t count) const {
        // TRANSLATORS: {count} is how many items the Trash held before, as "12".
        return fillIn(wording_.translatePlural("Previously {count} item",
                                               "Previously {count} items",
                                               static_cast<unsigned long long>(count)),
                      {{"count", std::to_string(count)}});
    }

    std::string contribution(const StorageContribution& contribution) const {
        return name(contribution.name) + " " + signedBytes(contribution.delta());
    }

private:
    NameForm names_;
    EventWording wording_;
};

// Keeps whatever precedes the phrase as the producer wrote it, and capitalises the phrase.
std::string backgroundAddedTitle(const std::string& stored, const Words& words) {
    // The lowercased copy serves only for this comparison, so the stored title matches in any
    // letter case. A title without the suffix offers no owner's name to cut out, and the plain
    // phrase is used.
    if (!endsWith(Text::lowercased(stored), addedSuffix)) {
        return words.wording().translate("New Background Item");
    }
    // Lowercasing can change the byte length of a name, so the cut is counted in graphemes of the
    // stored title itself. "Dropbox: new background item" has 28; 28 - 21 keeps 7, which is
    // "Dropbox". The comparison below guards the unsigned subtraction, which could otherwise wrap
    // around.
    const std::size_t characters = Text::graphemeCount(stored);
    const std::size_t kept =
        characters > addedSuffixCharacters ? characters - addedSuffixCharacters : 0;
    // TRANSLATORS: {name} is the application or autostart entry a new background item belongs
    // to, as "Dropbox".
    return fillIn(words.wording().translate("{name}: New Background Item"),
                  {{"name", words.name(Text::graphemePrefix(stored, kept))}});
}

// Picks between emptied, contents changed, grew and shrank. The Trash is settled first: its
// phrases take no name, and DiffEngine::isContentsChange is false for it.
std::string folderTitle(const FolderSize& before, const FolderSize& after, const Words& words) {
    const EventWording wording = words.wording();
    if (after.isTrash()) {
        // An unknown earlier count does not pass as emptied: before must hold a count above zero
        // and after a count of 0. folderSubtitle and DiffEngine's trashEmptied make the same test,
        // and the three have to agree for title, subtitle and recorded change to match.
        if (after.itemCount == 0 && before.itemCount.has_value() && *before.itemCount > 0) {
            return wording.translate("Trash Is Now Empty");
        }
        return before.bytes < after.bytes ? wording.translate("Trash Grew in Size")
                                          : wording.translate("Trash Shrank in Size");
    }
    const std::string name = words.name(after.name);
    // This has to come before the comparison of sizes. In a contents change the net difference
    // stays below the folder threshold, so "Grew" or "Shrank" would hide what happened: one child
    // may gain 5 GB while another loses nearly as much.
    if (DiffEngine::isContentsChange(before, after)) {
        // TRANSLATORS: {name} is a folder's name, as "Downloads".
        return fillIn(wording.translate("{name} Contents Changed"), {{"name", name}});
    }
    return before.bytes < after.bytes
               // TRANSLATORS: {name} is a folder's name, as "Downloads".
               ? fillIn(wording.translate("{name} Grew in Size"), {{"name", name}})
               // TRANSLATORS: {name} is a folder's name, as "Downloads".
               : fillIn(wording.translate("{name} Shrank in Size"), {{"name", name}});
}

// For packages and configuration files, the sides that exist decide the phrase: after alone means
// installed or created, before alone means removed, and both mean changed.
std::string metadataTitle(const Change::MetadataChanged& c, const std::string& stored,
                          const Words& words) {
    if (!c.before && !c.after) {
        return words.name(stored);
    }
    // The later record is preferred, so a changed entry goes by its current name, and the earlier
    // one serves for a removal. The test above guarantees that one of them exists to be
    // dereferenced.
    const ObservedMetadata& entry = c.after ? *c.after : *c.before;
    switch (entry.kind) {
    case ObservedMetadata::Kind::package:
        return !c.after    ? words.removed(entry.name)
               : !c.before ? words.installed(entry.name)
                           : words.changed(entry.name);
    case ObservedMetadata::Kind::configuration:
        return !c.after ? words.removed(entry.name)
               : !c.before
                   // TRANSLATORS: {name} is a configuration file's name, as "sshd_config".
                   ? fillIn(words.wording().translate("{name} Created"),
                            {{"name", words.name(entry.name)}})
                   : words.changed(entry.name);
    // Leaves the switch for the fixed phrase below, which does not depend on which sides exist.
    case ObservedMetadata::Kind::diagnostic:
        break;
    }
    return words.wording().translate("New Diagnostic Report");
}

std::string metadataSubtitle(const Change::MetadataChanged& c, const Words& words) {
    if (!c.before && !c.after) {
        return {};
    }
    const ObservedMetadata& entry = c.after ? *c.after : *c.before;
    switch (entry.kind) {
    case ObservedMetadata::Kind::package: {
        const auto [before, after] = shownPackageValues(c, words.wording());
        // The arrow needs an earlier record, so an installation shows the later value alone. With
        // the values 1.0 and 1.1 the part after the separator reads "1.0 → 1.1".
        return std::string(entry.packageManager()) + std::string(separator) +
               (c.before ? before + " → " + after : after);
    }
    case ObservedMetadata::Kind::configuration:
        return words.wording().translate(
            "Selected configuration file · Content fingerprint changed");
    case ObservedMetadata::Kind::diagnostic:
        break;
    }
    // A diagnostic report is named here, since its title is a fixed phrase without a name.
    return words.name(entry.name);
}

std::string folderSubtitle(const FolderSize& before, const FolderSize& after, const Words& words) {
    // Signed as after minus before, so growth is positive: 10 GB followed by 7 GB gives −3 GB.
    const std::int64_t net = Checked::sub(after.bytes, before.bytes);
    // Answers an emptied Trash from the earlier record alone, as "Previously 12 items · 300 MB ·
    // Observed empty", before any breakdown is made.
    if (after.isTrash() && after.itemCount == 0 && before.itemCount.has_value() &&
        *before.itemCount > 0) {
        return words.itemCount(*before.itemCount) + std::string(separator) +
               words.bytes(before.bytes) + std::string(separator) +
               words.wording().translate("Observed empty");
    }
    // The breakdown lists the largest change first, the earlier name on a tie.
    const StorageBreakdown breakdown = StorageBreakdown::make(before, after, breakdownLimit);
    if (DiffEngine::isContentsChange(before, after)) {
        std::string text;
        // Names up to two contributions, where a plain size change names one, because a contents
        // change can come from children that offset each other. The result reads like "Movies +5
        // GB · Music −4.9 GB · Net +100 MB".
        for (std::size_t i = 0; i < breakdown.contributions.size() && i < 2; ++i) {
            text += (i == 0 ? "" : std::string(separator)) +
                    words.contribution(breakdown.contributions[i]);
        }
        // TRANSLATORS: {size} is a signed size change, as "+1.2 GB" or "−300 MB".
        return text + std::string(separator) +
               fillIn(words.wording().translate("Net {size}"), {{"size", words.signedBytes(net)}});
    }
    std::string text = words.signedBytes(net);
    // front() needs a non-empty list; without contributions the subtitle is the net change alone.
    if (!breakdown.contributions.empty()) {
        text += std::string(separator) + words.contribution(breakdown.contributions.front());
    }
    return text;
}

std::string freeSpaceSubtitle(const Event& event, const Change::FreeDiskSpaceChanged& freeSpace,
                              const Words& words) {
    const EventWording wording = words.wording();
    std::string text;
    if (event.volumeContext) {
        text = words.name(event.volumeContext->name) + std::string(separator);
    }
    // The amount carries no sign because the words after it give the direction. From 126 GB to 120
    // GB the difference is −6 GB, shown as "6 GB decrease in free space · 120 GB remaining".
    const std::string change =
        words.bytes(Checked::abs(Checked::sub(freeSpace.after, freeSpace.before)));
    text += freeSpace.after < freeSpace.before
                // TRANSLATORS: {size} is a size, as "6 GB".
                ? fillIn(wording.translate("{size} decrease in free space"), {{"size", change}})
                // TRANSLATORS: {size} is a size, as "6 GB".
                : fillIn(wording.translate("{size} increase in free space"), {{"size", change}});
    text += separator;
    // TRANSLATORS: {size} is the free space left on a volume, as "120 GB".
    text += fillIn(wording.translate("{size} remaining"), {{"size", words.bytes(freeSpace.after)}});
    return text;
}

std::string applicationRemovedSubtitle(const Event& event, const Application& app,
                                       const Words& words) {
    // TRANSLATORS: {version} is the version an application had before it was removed, as "2.1".
    std::string text = fillIn(words.wording().translate("Previously {version}"),
                              {{"version", withoutEpoch(app.version)}});
    // Two things may be missing: the event may hold no size record, and the record may hold no
    // bytes. In either case the subtitle ends after the version.
    if (event.removedApplicationSize && event.removedApplicationSize->bytes) {
        // TRANSLATORS: {size} is the last size measured of a removed application, as "230 MB".
        text += std::string(separator) +
                fillIn(words.wording().translate("Last measured size: {size}"),
                       {{"size", words.bytes(*event.removedApplicationSize->bytes)}});
    }
    return text;
}

std::string applicationUpdatedSubtitle(const Change::ApplicationUpdated& c, const Words& words) {
    // DiffEngine reports an update when the version or the build differs, so with equal versions
    // it is the build that tells the two apart. Showing versions here would put the same text on
    // both sides of the arrow.
    if (c.before.version == c.after.version) {
        // TRANSLATORS: {before} and {after} are an application's build numbers, as "4521".
        return fillIn(words.wording().translate("Build {before} → {after}"),
                      {{"before", c.before.build}, {"after", c.after.build}});
    }
    const auto [before, after] = withoutEpochs(c.before.version, c.after.version);
    return before + " → " + after;
}

std::string backgroundSubtitle(const BackgroundItem& item, const Words& words) {
    return item.kindText(words.wording()) + std::string(separator) + words.name(item.identifier);
}

} // namespace

std::string changeTitle(const Event& event, NameForm names, EventWording wording) {
    const Words words(names, wording);
    // decltype(c) is a reference to const, so std::decay_t is needed before the comparisons;
    // without it no is_same_v test would match.
    return std::visit(
        [&](const auto& c) -> std::string {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, Change::MetadataChanged>) {
                return metadataTitle(c, event.title, words);
            } else if constexpr (std::is_same_v<Case, Change::OperatingSystemChanged>) {
                return wording.translate("Linux Changed");
            } else if constexpr (std::is_same_v<Case, Change::ApplicationInstalled>) {
                return words.installed(c.application.name);
            } else if constexpr (std::is_same_v<Case, Change::ApplicationRemoved>) {
                return words.removed(c.application.name);
            } else if constexpr (std::is_same_v<Case, Change::ApplicationUpdated>) {
                // TRANSLATORS: {name} is an application's name, as "Firefox".
                return fillIn(wording.translate("{name} Updated"),
                              {{"name", words.name(c.after.name)}});
            } else if constexpr (std::is_same_v<Case, Change::BackgroundAdded>) {
                return backgroundAddedTitle(event.title, words);
            } else if constexpr (std::is_same_v<Case, Change::BackgroundRemoved>) {
                return wording.translate("Background Item Removed");
            } else if constexpr (std::is_same_v<Case, Change::BackgroundChanged>) {
                return wording.translate("Background Item Changed");
            } else if constexpr (std::is_same_v<Case, Change::FolderSizeChanged>) {
                return folderTitle(c.before, c.after, words);
            } else if constexpr (std::is_same_v<Case, Change::FreeDiskSpaceChanged>) {
                return c.after < c.before ? wording.translate("Less Space Available")
                                          : wording.translate("Space Freed Up");
            } else {
                // Keeps the list of cases complete: a payload type added to the variant without a
                // branch above stops the build here instead of being titled as an emptied Trash.
                static_assert(std::is_same_v<Case, Change::TrashBecameEmpty>);
                return wording.translate("Trash Is Now Empty");
            }
        },
        event.changes.front().payload);
}

// Visits the same first change as changeTitle, so both texts describe one change. A new payload
// type needs a branch in each of the two.
std::string changeSubtitle(const Event& event, NameForm names, EventWording wording) {
    const Words words(names, wording);
    return std::visit(
        [&](const auto& c) -> std::string {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, Change::MetadataChanged>) {
                return metadataSubtitle(c, words);
            } else if constexpr (std::is_same_v<Case, Change::OperatingSystemChanged>) {
                return c.before.label() + " → " + c.after.label();
            } else if constexpr (std::is_same_v<Case, Change::ApplicationInstalled>) {
                return withoutEpoch(c.application.version);
            } else if constexpr (std::is_same_v<Case, Change::ApplicationRemoved>) {
                return applicationRemovedSubtitle(event, c.application, words);
            } else if constexpr (std::is_same_v<Case, Change::ApplicationUpdated>) {
                return applicationUpdatedSubtitle(c, words);
            } else if constexpr (std::is_same_v<Case, Change::BackgroundAdded> ||
                                 std::is_same_v<Case, Change::BackgroundRemoved>) {
                return backgroundSubtitle(c.item, words);
            } else if constexpr (std::is_same_v<Case, Change::BackgroundChanged>) {
                // A changed item is described by its later side, just as changeTitle names an
                // updated application by its later name.
                return backgroundSubtitle(c.after, words);
            } else if constexpr (std::is_same_v<Case, Change::FolderSizeChanged>) {
                return folderSubtitle(c.before, c.after, words);
            } else if constexpr (std::is_same_v<Case, Change::FreeDiskSpaceChanged>) {
                return freeSpaceSubtitle(event, c, words);
            } else {
                static_assert(std::is_same_v<Case, Change::TrashBecameEmpty>);
                // This change carries a count but no size: DiffEngine makes it from Trash reports,
                // or from two totals measured in different ways. A count of 12 gives "Previously
                // 12 items · Previous size unavailable".
                return words.itemCount(c.previousItemCount) + std::string(separator) +
                       wording.translate("Previous size unavailable");
            }
        },
        event.changes.front().payload);
}

} // namespace kestrune
