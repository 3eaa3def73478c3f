/*
 * Turns journal snapshots, granted folders and recorded nodes into the paths, labels, cells and
 * sentences the inspector's widgets show. The functions keep no state between calls and change
 * none of their arguments. For the all-folders list, rootPaths() cleans and orders the roots,
 * recordedRoot() finds the tree a snapshot holds for one, and rootLabels() names them. For a row,
 * change() takes the two sizes, sizeCell() writes three forms of an amount and fittingForm() picks
 * one by width. A missing size stays an empty optional until it is written as a dash, so it is not
 * mistaken for a recorded zero.
 */
#include "app/ui/inspector/FolderInspectorState.h"

#include "app/ui/kit/Formats.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Checked.h"
#include "core/platform/DistinguishingNames.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace kestrune::FolderInspector {

namespace {

constexpr std::string_view minus = "\u2212";
constexpr std::string_view atLeast = "\u2265 ";
constexpr std::string_view absent = "\u2014";

// The magnitude as a non-negative count; the most negative value saturates.
std::int64_t magnitude(std::int64_t value) {
    // Plain negation would overflow for the most negative value, which is undefined for signed
    // integers.
    return value < 0 ? Checked::sub(0, value) : value;
}

// `pattern` filled with the side's size and its date.
std::string sideLine(const std::string& pattern, FolderInspectionNodeRef node,
                     const std::optional<Date>& fallback) {
    // A missing node and a node without a size both end as the dash; a recorded size of 0 is
    // written as a size.
    const std::optional<std::int64_t> bytes = node ? node->bytes : std::nullopt;
    const std::optional<Date> measured = node ? node->measuredAt : std::nullopt;
    return fillIn(pattern, {{"size", bytes ? byteString(*bytes) : std::string(absent)},
                            {"date", dateText(measured ? measured : fallback)}});
}

} // namespace

std::string normalisedPath(std::string_view path) {
    // The size test spares the last character: "/a//" becomes "/a", "///" becomes "/", and an
    // empty path stays empty.
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

std::string displayName(std::string_view path, const std::vector<RecommendedFolder>& recommended) {
    // Both sides are standardised, so a different spelling of a recommended folder still finds its
    // title. This runs before the name rules below, so a recommended title wins over them.
    const std::string standard = Paths::standardized(path);
    for (const RecommendedFolder& folder : recommended) {
        if (Paths::standardized(folder.path) == standard) {
            return folder.title;
        }
    }
    const std::string last = Paths::lastComponent(path);
    if (last == ".Trash") {
        return translate("Trash");
    }
    if (last == "LaunchAgents") {
        // A home folder's copy, such as "/Users/x/Library/LaunchAgents", does not begin with
        // "/Library/" and so reads as the user's.
        return path.starts_with("/Library/") ? translate("System Agents")
                                             : translate("User Agents");
    }
    if (last == "LaunchDaemons") {
        return translate("System Daemons");
    }
    return last;
}

std::map<std::string, std::string> rootLabels(const std::vector<std::string>& paths,
                                              const std::vector<RecommendedFolder>& recommended) {
    std::map<std::string, std::string> labels;
    std::map<std::string, int> uses;
    for (const std::string& path : paths) {
        const auto [label, added] = labels.try_emplace(path, displayName(path, recommended));
        // Counts distinct paths, not list entries: a path given twice must not make its own label
        // look ambiguous.
        if (added) {
            ++uses[label->second];
        }
    }
    // Roots that read alike are told apart by the ends of their paths.
    std::map<std::string, std::vector<std::string>> alike;
    // The groups are collected in full before a label is replaced, since the counts in `uses`
    // belong to the first labels.
    for (const auto& [path, label] : labels) {
        if (uses[label] > 1) {
            alike[label].push_back(path);
        }
    }
    for (const auto& [label, group] : alike) {
        // Names are assigned by index, so distinguishingNames() has to return one name for each
        // path, in the order of `group`.
        const std::vector<std::string> names = distinguishingNames(group, Paths::home());
        for (std::size_t index = 0; index < group.size(); ++index) {
            labels[group[index]] = names[index];
        }
    }
    return labels;
}

std::vector<std::string> rootPaths(const std::vector<std::string>& grantRoots,
                                   const Snapshot* latest,
                                   const std::vector<RecommendedFolder>& recommended) {
    std::vector<std::string> roots;
    for (const std::string& path : grantRoots) {
        roots.push_back(normalisedPath(path));
    }
    if (latest && latest->folderStorage) {
        for (const FolderStorageReport& report : *latest->folderStorage) {
            roots.push_back(normalisedPath(report.path));
        }
    }
    // `roots` stays apart from `paths` so that recorded folders are tested against granted and
    // storage roots only. With neither above them, recorded "/a" and "/a/b" are both listed.
    std::vector<std::string> paths = roots;
    if (latest) {
        for (const FolderSize& folder : latest->folders) {
            std::string path = normalisedPath(folder.path);
            const bool covered = std::ranges::any_of(
                roots, [&](const std::string& root) { return Paths::isInside(path, root); });
            if (!covered) {
                paths.push_back(std::move(path));
            }
        }
    }
    std::set<std::string> seen;
    // insert() reports false for a path already seen. Normalising came first, so a grant "/a/" and
    // a storage root "/a" meet here as one.
    std::erase_if(paths, [&](const std::string& path) { return !seen.insert(path).second; });
    const std::map<std::string, std::string> labels = rootLabels(paths, recommended);
    std::vector<std::pair<std::string, std::string>> named;
    named.reserve(paths.size());
    for (std::string& path : paths) {
        // std::move only casts here; the path is emptied when the pair is built, after at() has
        // looked it up.
        named.emplace_back(labels.at(path), std::move(path));
    }
    std::ranges::sort(named, [](const auto& a, const auto& b) {
        const int order = Text::localizedStandardCompare(a.first, b.first);
        // Paths are unique by now, so this tie-break leaves no two entries equal and the order
        // does not depend on the input's.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    std::vector<std::string> sorted;
    sorted.reserve(named.size());
    for (auto& [name, path] : named) {
        sorted.push_back(std::move(path));
    }
    return sorted;
}

std::optional<FolderInspectionNode> recordedRoot(const std::string& path,
                                                 const Snapshot& snapshot) {
    if (auto node = FolderInspectionNode::recorded(path, snapshot)) {
        return node;
    }
    // "/" is left out because the second lookup would ask for "//".
    if (path != "/") {
        return FolderInspectionNode::recorded(path + "/", snapshot);
    }
    return std::nullopt;
}

const Snapshot* comparisonSnapshot(const Journal& journal, std::string_view comparison) {
    if (comparison == previousCapture) {
        // The last snapshot is the latest, so with three captures this is index 1. The pointer
        // returned here or below points into `journal` and is valid only while that journal lives
        // unchanged.
        const auto count = journal.snapshots.size();
        return count >= 2 ? &journal.snapshots[count - 2] : nullptr;
    }
    for (const Baseline& baseline : journal.baselines) {
        if (baseline.id.text() == comparison) {
            return &baseline.snapshot;
        }
    }
    // Reached for "none" as well as for the identifier of a saved snapshot that has been removed.
    return nullptr;
}

bool comparing(bool eventMode, std::string_view comparison) {
    // Says which columns to show, not that an earlier snapshot exists: "previous" with a single
    // capture still compares, with the older side unknown.
    return eventMode || comparison != latestOnly;
}

std::string syncedComparison(const Baseline* selected) {
    return selected ? selected->id.text() : std::string(previousCapture);
}

std::string dateText(const std::optional<Date>& date) {
    return date ? Formats::abbreviatedDateTime(*date) : translate("Date not recorded");
}

std::string compactBytes(std::int64_t bytes, int decimals) {
    static constexpr const char* units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    // Converted to double before the sign is dropped, so the most negative value cannot overflow.
    double number = std::fabs(static_cast<double>(bytes));
    std::size_t unit = 0;
    // 1,234,567 is divided twice to 1.234567 and ends at "MB"; one decimal gives "1.2 MB". The
    // bound keeps `unit` within the table.
    while (number >= 1000 && unit < 6) {
        number /= 1000;
        ++unit;
    }
    // to_chars ignores the locale: the separator is always a full stop.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals);
    return std::string(buffer, written.ptr) + " " + units[unit];
}

SizeCell sizeCell(std::optional<std::int64_t> value, std::optional<std::int64_t> subtotal,
                  bool isSigned) {
    std::int64_t amount = 0;
    std::string prefix;
    if (value) {
        amount = *value;
        if (isSigned) {
            prefix = amount >= 0 ? "+" : std::string(minus);
        }
    } else if (subtotal) {
        amount = *subtotal;
        prefix = atLeast;
    } else {
        const std::string none(absent);
        return {{none, none, none}, false};
    }
    // A signed full form is signedBytes, which spells out even the most negative change.
    std::string full =
        value && isSigned ? signedBytes(amount) : prefix + byteString(magnitude(amount));
    return {{std::move(full), prefix + compactBytes(amount, 1), prefix + compactBytes(amount, 0)},
            true};
}

std::size_t fittingForm(const SizeCell& cell, int width,
                        const std::function<int(const std::string&)>& widthOf) {
    // The last form is returned unmeasured, as nothing shorter could replace it. For a width of 60
    // and forms 90, 55 and 40 wide, the result is 1.
    for (std::size_t form = 0; form + 1 < cell.candidates.size(); ++form) {
        if (widthOf(cell.candidates[form]) <= width) {
            return form;
        }
    }
    return cell.candidates.size() - 1;
}

std::optional<std::int64_t> change(std::optional<std::int64_t> old,
                                   std::optional<std::int64_t> now) {
    // A side without a size is not taken as 0: a folder first measured at 5 MB has an unknown
    // change, not +5 MB.
    if (!old || !now) {
        return std::nullopt;
    }
    return Checked::sub(*now, *old);
}

std::string details(const std::string& firstLine, FolderInspectionNodeRef old,
                    FolderInspectionNodeRef now, const std::optional<Date>& oldFallback,
                    const std::optional<Date>& nowFallback) {
    // TRANSLATORS: {size} is a folder's recorded size, as "1.2 GB" or "—" when unknown; {date}
    // the date and time it was measured, as "Dec 17, 2026, 9:41 AM".
    return firstLine + "\n" + sideLine(translate("Before: {size} · {date}"), old, oldFallback) +
           "\n" +
           // TRANSLATORS: {size} and {date} as in "Before: {size} · {date}".
           sideLine(translate("Latest: {size} · {date}"), now, nowFallback) + "\n" +
           issue(old, now).value_or("");
}

std::string noRowsNote(FolderInspectionNodeRef old, FolderInspectionNodeRef now) {
    // Asks whether either side recorded a child list, not whether it has entries; an empty list
    // still means the subfolders were looked at.
    const bool listed = (now && now->children) || (old && old->children);
    return listed ? translate("No recorded subfolders.")
                  : translate("Subfolder sizes not recorded yet.");
}

std::optional<std::string> issue(FolderInspectionNodeRef old, FolderInspectionNodeRef now) {
    std::optional<std::string> recorded;
    // Presence decides, not content: an empty issue on the newer side is still taken and the older
    // side is not consulted.
    if (now && now->issue) {
        recorded = now->issue;
    } else if (old) {
        recorded = old->issue;
    }
    // Recorded in English; shown in the reader's language where the catalogue knows it.
    if (!recorded || recorded->empty()) {
        return recorded;
    }
    return translate(recorded->c_str());
}

std::string shownName(std::string_view name, bool isFileGroup) {
    return isFileGroup ? translate("Files in folder") : std::string(name);
}

bool isDirectFilesToggle(bool comparing, const FolderInspectionRow& row) {
    // Both sizes must be known and differ, so files that changed while their total stayed equal do
    // not make a toggle. FolderSection gives the matching row its own place between the lazily
    // made ones.
    return comparing && row.isFileGroup() && row.beforeBytes && row.afterBytes &&
           *row.beforeBytes != *row.afterBytes;
}

std::string rootAccessibleLabel(const std::string& name, FolderInspectionNodeRef now,
                                bool expanded) {
    // The older side is not consulted, so a root measured only there is announced with the dash.
    const std::optional<std::int64_t> bytes = now ? now->bytes : std::nullopt;
    const std::string size = bytes ? byteString(*bytes) : std::string(absent);
    const std::string pattern =
        expanded
            // TRANSLATORS: {name} is a folder's name; {size} its size, as "1.2 GB" or "—" when
            // unknown.
            ? translate("{name}, {size}, expanded")
            // TRANSLATORS: {name} and {size} as in "{name}, {size}, expanded".
            : translate("{name}, {size}, collapsed");
    return fillIn(pattern, {{"name", name}, {"size", size}});
}

} // namespace kestrune::FolderInspector
