/*
 * Builds inspection trees from sizes recorded in the journal and compares two such trees child by
 * child. recorded() picks the source within a snapshot and converts it to nodes; rows() matches
 * the children of two nodes by path, gives an absent child zero bytes only where that side's list
 * is complete, and sorts the result. The line between "zero" and "not known" runs through all of
 * it: an absent size or child list must not be turned into 0 or an empty list. While rows are
 * built, lookups hold views and pointers into the trees, so these must stay alive and unchanged.
 */
#include "core/capture/FolderInspection.h"

#include "core/platform/Checked.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace kestrune {

namespace {

using Node = FolderInspectionNode;

constexpr const char* incompleteFolderNote =
    translatable("Some child folders have no completed measurement.");
constexpr const char* bundlesOnlyNote =
    translatable("Application bundles only; other files in this folder are not included.");
// TRANSLATORS: "≥" stands before a size that is at least the subtotal shown.
constexpr const char* bundleSubtotalNote =
    translatable("≥ shows the subtotal of measured application bundles. Excluded paths or "
                 "unmeasured apps prevent a complete total and overall comparison. Other files "
                 "are not included.");

// The path of a child named name in the folder at folderPath, joined literally.
std::string childPath(std::string_view folderPath, std::string_view name) {
    std::string path;
    path.reserve(folderPath.size() + 1 + name.size());
    path.append(folderPath);
    path.push_back('/');
    path.append(name);
    return path;
}

// True when candidate begins with folderPath followed by "/".
bool isBelow(std::string_view candidate, std::string_view folderPath) {
    // The character after the prefix decides: "/Apps/X.app" is below "/Apps", but "/Apps2/X.app"
    // is not. The size check comes first so that the index is in range, and it also means that a
    // path is not below itself.
    return candidate.size() > folderPath.size() && candidate.starts_with(folderPath) &&
           candidate[folderPath.size()] == '/';
}

// Children stay absent and are marked incomplete, so a comparison does not take a child missing
// here for one of zero bytes. Callers that know more set both afterwards.
Node leaf(std::string path, std::string name, std::optional<std::int64_t> bytes,
          std::optional<Date> date) {
    return Node{.path = std::move(path),
                .name = std::move(name),
                .bytes = bytes,
                .measuredAt = date,
                .childrenComplete = false};
}

// The group of a folder's direct files; it lists them only when their sizes were recorded.
Node fileGroup(std::string_view folderPath, std::int64_t bytes, std::optional<Date> date,
               const std::optional<Shared<FileSizes>>& files) {
    Node group{.path = Node::fileGroupPath(folderPath),
               .name = std::string(Node::fileGroupName),
               .bytes = bytes,
               .measuredAt = date,
               .childrenComplete = files.has_value(),
               .isFileGroup = true};
    // A recorded but empty list still gives the group an empty child list, which can be opened.
    // Without recorded sizes the children stay absent and only the sum is known.
    if (files) {
        std::vector<Node> children;
        children.reserve(files->size());
        // The first star opens the optional, the second the shared value.
        for (const auto& [name, size] : **files) {
            children.push_back(leaf(childPath(folderPath, name), name, size, date));
        }
        group.children = std::move(children);
    }
    return group;
}

// One node per breakdown entry; the "Files in folder" entry is the file group, never a child
// folder's path, even when a child folder of that name was summed into it.
std::vector<Node> parts(const SizesByName& breakdown, std::string_view folderPath,
                        std::optional<Date> date,
                        const std::optional<Shared<FileSizes>>& directFiles) {
    std::vector<Node> nodes;
    nodes.reserve(breakdown.size());
    for (const auto& [name, bytes] : breakdown) {
        if (name == Node::fileGroupName) {
            nodes.push_back(fileGroup(folderPath, bytes, date, directFiles));
        } else {
            nodes.push_back(leaf(childPath(folderPath, name), name, bytes, date));
        }
    }
    return nodes;
}

Node recordNode(const StorageMeasurementRecord& record) {
    Node node = leaf(record.item->path, record.item->name, record.bytes, record.measuredAt);
    node.issue = record.issue;
    if (record.breakdown) {
        // No direct file sizes are passed, so a file group made here has its sum but no list of
        // files.
        node.children =
            parts(*record.breakdown, record.item->path, record.measuredAt, std::nullopt);
        // A record that does not say whether its breakdown is complete counts as complete, so
        // names absent from it compare as 0 bytes. A record without a breakdown keeps the false
        // set by leaf().
        node.childrenComplete = record.breakdownComplete.value_or(true);
    }
    return node;
}

Node storageReportNode(const std::string& path, const FolderStorageReport& report) {
    std::vector<Node> children;
    children.reserve(report.children.records.size() + 1);
    for (const StorageMeasurementRecord& record : report.children.records) {
        children.push_back(recordNode(record));
    }
    // Added even when the direct files sum to 0 bytes, so the group is present in each tree built
    // from a report.
    children.push_back(
        fileGroup(path, report.directFileBytes, report.sampledAt, report.directFileSizes));

    // Without a total the node keeps no size and carries a note instead, while its children still
    // show what was measured.
    const std::optional<FolderSize> total = report.folderSize();
    Node node = leaf(path, report.name, std::nullopt, report.sampledAt);
    if (total) {
        node.bytes = total->bytes;
    } else {
        node.issue = translate(incompleteFolderNote);
    }
    node.children = std::move(children);
    // Speaks of the list, not of the sizes: an unmeasured child is in the list with absent bytes,
    // so it is found there and not replaced by a zero.
    node.childrenComplete = true;
    return node;
}

// Sums the application bundles measured below path. The sum counts as a total only when path is an
// application root, no excluded path is at or below it, and each bundle found has a size. If one
// of these fails, the sum is given as a subtotal and bytes stays absent.
std::optional<Node> applicationStorageNode(const std::string& path, const Snapshot& snapshot) {
    if (!snapshot.applicationStorage) {
        return std::nullopt;
    }
    const StorageMeasurementReport& storage = *snapshot.applicationStorage;
    const Coverage& coverage = snapshot.coverage;
    // Points into the snapshot's records, which outlive this call.
    std::vector<const StorageMeasurementRecord*> matching;
    for (const StorageMeasurementRecord& record : storage.records) {
        if (isBelow(record.item->path, path)) {
            matching.push_back(&record);
        }
    }
    // A folder with no bundle has no bundle total: its size is not known, not zero. (Desktop
    // entries are not bundles.)
    if (matching.empty()) {
        return std::nullopt;
    }
    const bool isRoot = coverage.applicationRoots.contains(path);

    // A folder that is not itself an application root can never be complete, so it gets a subtotal
    // at best.
    bool complete = isRoot;
    // With root "/Apps", excluding "/Apps/Games" makes the list incomplete, while excluding
    // "/Other" changes nothing. When no exclusions are recorded, the root stays complete.
    if (complete && coverage.excludedPaths) {
        complete = std::ranges::none_of(*coverage.excludedPaths, [&](const std::string& excluded) {
            return excluded == path || isBelow(excluded, path);
        });
    }
    std::vector<std::int64_t> measured;
    std::vector<Node> children;
    children.reserve(matching.size());
    for (const StorageMeasurementRecord* record : matching) {
        if (record->bytes) {
            measured.push_back(*record->bytes);
        }
        children.push_back(recordNode(*record));
    }
    // Bundles of 10 and 20 bytes beside an unmeasured one give 2 sizes for 3 matches: bytes stays
    // absent and the subtotal is 30. Had the third measured 5 in a complete root, bytes would be
    // 35.
    const bool allMeasured = complete && measured.size() == matching.size();
    const std::int64_t subtotal = Checked::sum(measured);

    Node node = leaf(path, Paths::lastComponent(path), std::nullopt, storage.observedAt);
    node.children = std::move(children);
    node.childrenComplete = complete;
    if (allMeasured) {
        node.bytes = subtotal;
        // Even a full total needs a note, because loose files in the folder are not part of it.
        node.issue = translate(bundlesOnlyNote);
    } else {
        // With nothing measured the sum is 0, which would read as a known size, so it is left out.
        if (!measured.empty()) {
            node.recordedSubtotal = subtotal;
        }
        node.issue = translate(bundleSubtotalNote);
    }
    return node;
}

using SharedNode = std::shared_ptr<const Node>;

// A side's children by path; the first child of a path counts.
std::unordered_map<std::string_view, const Node*> childrenByPath(const SharedNode& node) {
    // The keys view the path strings inside the nodes and the values point into the children
    // vector, so the map is valid only while the node lives unchanged.
    std::unordered_map<std::string_view, const Node*> byPath;
    if (node && node->children) {
        byPath.reserve(node->children->size());
        for (const Node& child : *node->children) {
            // emplace leaves an existing key alone, which is what makes the first child of a path
            // win.
            byPath.emplace(child.path, &child);
        }
    }
    return byPath;
}

// The child of one side, shared with its parent's tree, or its zero-byte stand-in when that side
// lists every child.
SharedNode side(const std::unordered_map<std::string_view, const Node*>& children,
                const SharedNode& parent, const std::string& path, const std::string& name) {
    if (const auto found = children.find(path); found != children.end()) {
        // Owned by the parent's tree: the child itself is not copied.
        return SharedNode(parent, found->second);
    }
    // Take a 40-byte file found only in the later tree. If the earlier list is complete, that side
    // becomes 0 and the change is 40; if not, the side stays null and the change is unknown.
    if (parent && parent->childrenComplete) {
        // The empty child list is marked complete, so opening the row compares the children of the
        // other side with zero as well.
        return std::make_shared<const Node>(Node{.path = path,
                                                 .name = name,
                                                 .bytes = 0,
                                                 .measuredAt = parent->measuredAt,
                                                 .children = std::vector<Node>{},
                                                 .childrenComplete = true});
    }
    return nullptr;
}

SharedNode shared(const std::optional<Node>& node) {
    return node ? std::make_shared<const Node>(*node) : nullptr;
}

bool sameNode(const SharedNode& a, const SharedNode& b) {
    // The pointers are compared first, so rows that share a node skip the walk through its tree.
    // Two nulls are equal; a null and a node are not.
    return a == b || (a && b && *a == *b);
}

} // namespace

std::string FolderInspectionNode::fileGroupPath(std::string_view folderPath) {
    std::string path;
    path.reserve(folderPath.size() + fileGroupSuffix.size());
    path.append(folderPath);
    path.append(fileGroupSuffix);
    return path;
}

FolderInspectionNode FolderInspectionNode::recorded(const FolderSize& folder) {
    Node node = leaf(folder.path, folder.name, folder.bytes, folder.measuredAt);
    // An empty breakdown beside a non-zero size means none was recorded.
    node.childrenComplete = !folder.breakdown.empty() || folder.bytes == 0;
    if (!node.childrenComplete) {
        return node;
    }
    if (folder.directFileSizes) {
        SizesByName breakdown = folder.breakdown;
        // Replaces the recorded entry, or adds it when absent, so that the group's size equals the
        // sum of the files listed in it. If the entry held 70 bytes, 50 from files and 20 from a
        // child folder of the same name, it becomes 50.
        breakdown[std::string(fileGroupName)] =
            Checked::sum(**folder.directFileSizes, [](const auto& entry) { return entry.second; });
        node.children = parts(breakdown, folder.path, folder.measuredAt, folder.directFileSizes);
    } else {
        node.children = parts(folder.breakdown, folder.path, folder.measuredAt, std::nullopt);
    }
    return node;
}

std::optional<FolderInspectionNode> FolderInspectionNode::recorded(const std::string& path,
                                                                   const Snapshot& snapshot) {
    if (snapshot.folderStorage) {
        for (const FolderStorageReport& report : *snapshot.folderStorage) {
            // The first report for the path is taken even when it has no total; a folder size
            // recorded for the same path is then not looked at.
            if (report.path == path) {
                return storageReportNode(path, report);
            }
        }
    }
    for (const FolderSize& folder : snapshot.folders) {
        if (folder.path == path) {
            return recorded(folder);
        }
    }
    return applicationStorageNode(path, snapshot);
}

std::optional<std::int64_t> FolderInspectionRow::delta() const {
    if (!beforeBytes || !afterBytes) {
        return std::nullopt;
    }
    return Checked::sub(*afterBytes, *beforeBytes);
}

bool FolderInspectionRow::canOpen() const {
    return (before && before->children) || (after && after->children);
}

bool FolderInspectionRow::isFileGroup() const {
    return (before && before->isFileGroup) || (after && after->isFileGroup);
}

bool operator==(const FolderInspectionRow& a, const FolderInspectionRow& b) {
    return a.id == b.id && a.name == b.name && sameNode(a.before, b.before) &&
           sameNode(a.after, b.after) && a.beforeBytes == b.beforeBytes &&
           a.afterBytes == b.afterBytes;
}

namespace FolderInspection {

std::vector<FolderInspectionRow> unorderedRows(const SharedNode& before, const SharedNode& after) {
    const auto earlier = childrenByPath(before);
    const auto later = childrenByPath(after);

    // Becomes the union of both sides with each path once: all earlier paths, then the later ones
    // not already there. The views still point into the two trees.
    std::vector<std::string_view> paths;
    paths.reserve(earlier.size() + later.size());
    for (const auto& [path, child] : earlier) {
        paths.push_back(path);
    }
    for (const auto& [path, child] : later) {
        if (!earlier.contains(path)) {
            paths.push_back(path);
        }
    }

    std::vector<FolderInspectionRow> result;
    result.reserve(paths.size());
    for (const std::string_view path : paths) {
        const auto earlierChild = earlier.find(path);
        const auto laterChild = later.find(path);
        // The later name wins when the two sides differ. The path is only a formal last choice, as
        // each path here came from one of the two maps.
        std::string name(laterChild != later.end()       ? laterChild->second->name
                         : earlierChild != earlier.end() ? earlierChild->second->name
                                                         : path);
        FolderInspectionRow row{.id = std::string(path), .name = std::move(name)};
        row.before = side(earlier, before, row.id, row.name);
        row.after = side(later, after, row.id, row.name);
        // Absent either because the side has no node or because its node has no recorded size.
        row.beforeBytes = row.before ? row.before->bytes : std::nullopt;
        row.afterBytes = row.after ? row.after->bytes : std::nullopt;
        result.push_back(std::move(row));
    }
    return result;
}

void order(std::vector<FolderInspectionRow>& rows, std::size_t first) {
    const auto change = [](const FolderInspectionRow& row) {
        // Growth and shrinkage weigh the same: 100 to 40 is a change of 60 and comes before 40 to
        // 90, which is 50. A row with one unknown side still gets a rank here, although its
        // delta() is absent.
        return Checked::abs(Checked::sub(row.afterBytes.value_or(0), row.beforeBytes.value_or(0)));
    };
    const auto size = [](const FolderInspectionRow& row) {
        return row.afterBytes ? *row.afterBytes : row.beforeBytes.value_or(0);
    };
    const auto precedes = [&](const FolderInspectionRow& a, const FolderInspectionRow& b) {
        if (const std::int64_t x = change(a), y = change(b); x != y) {
            return x > y;
        }
        if (const std::int64_t x = size(a), y = size(b); x != y) {
            return x > y;
        }
        if (const int order = Text::localizedStandardCompare(a.name, b.name); order != 0) {
            return order < 0;
        }
        // Ids are unique among the rows of one comparison, so no two rows tie. The sorts used
        // below are not stable and could otherwise leave equal rows in varying order.
        return a.id < b.id;
    };
    // Also catches the default, the largest size_t, which would put the iterator below far past
    // the end.
    if (first >= rows.size()) {
        std::sort(rows.begin(), rows.end(), precedes);
    } else {
        std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(first),
                          rows.end(), precedes);
    }
}

std::vector<FolderInspectionRow> rows(const SharedNode& before, const SharedNode& after) {
    std::vector<FolderInspectionRow> result = unorderedRows(before, after);
    order(result);
    return result;
}

std::vector<FolderInspectionRow> rows(const std::optional<FolderInspectionNode>& before,
                                      const std::optional<FolderInspectionNode>& after) {
    return rows(shared(before), shared(after));
}

} // namespace FolderInspection

} // namespace kestrune
