#pragma once

#include "core/journal/FolderSize.h"
#include "core/journal/Snapshot.h"
#include "core/platform/Date.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a recorded folder size is made of, as a tree built from the journal's values, and the
// child-by-child comparison of two such trees. Pure computation: nothing here reads the disk.
namespace kestrune {

// One folder, file, application bundle or group of direct files in the inspection tree.
// Its identity is `path`.
struct FolderInspectionNode {
    // Appended to a folder's path to make the path of its file-group node: "/", a NUL byte and
    // "direct-files". No file-system path holds a NUL, so the group never shares a path with a
    // child, not even one named "Files in folder". Such a path names nothing on disk and must
    // never be handed to a file operation; keep it as a std::string with its length, never as a
    // C string, which would silently end at the NUL.
    static constexpr std::string_view fileGroupSuffix{"/\0direct-files", 14};
    // The display name of the file-group node.
    static constexpr std::string_view fileGroupName = FolderSize::directFilesKey;

    std::string path;
    std::string name;
    // Absent when no size is recorded.
    std::optional<std::int64_t> bytes;
    std::optional<Date> measuredAt;
    // A note to show with the node.
    std::optional<std::string> issue;
    // Absent when no children were recorded.
    std::optional<std::vector<FolderInspectionNode>> children;
    // True when `children` lists every child, so that a child missing from it has 0 bytes.
    bool childrenComplete = false;
    // The sum of the measured parts, given when `bytes` is absent because some are unmeasured.
    std::optional<std::int64_t> recordedSubtotal;
    // True for the node that groups a folder's direct files.
    bool isFileGroup = false;

    const std::string& id() const { return path; }

    // The path of the file-group node of the folder at folderPath.
    static std::string fileGroupPath(std::string_view folderPath);

    // The tree of one recorded folder size: its breakdown as children (the "Files in folder"
    // entry, replaced by the sum of `directFileSizes` when those are recorded, as the file group
    // with one child per file). The children count as complete when the breakdown is not empty
    // or the size is 0; otherwise no children are given.
    static FolderInspectionNode recorded(const FolderSize& folder);

    // The tree the snapshot recorded for the folder at path, from the first source that has it:
    // a folder storage report of that path, else a recorded folder size of that path, else the
    // application bundles measured below it. Absent when the snapshot recorded nothing for it.
    static std::optional<FolderInspectionNode> recorded(const std::string& path,
                                                        const Snapshot& snapshot);

    friend bool operator==(const FolderInspectionNode&, const FolderInspectionNode&) = default;
};

// A node or none, as a function reads it for the length of one call: made from a node, an
// optional node, a shared node, std::nullopt or nullptr. It owns nothing, so it is never kept.
class FolderInspectionNodeRef {
public:
    FolderInspectionNodeRef(std::nullopt_t) {}
    FolderInspectionNodeRef(std::nullptr_t) {}
    FolderInspectionNodeRef(const FolderInspectionNode& node) : node_(&node) {}
    FolderInspectionNodeRef(const std::optional<FolderInspectionNode>& node)
        : node_(node ? &*node : nullptr) {}
    FolderInspectionNodeRef(const std::shared_ptr<const FolderInspectionNode>& node)
        : node_(node.get()) {}

    explicit operator bool() const { return node_ != nullptr; }
    const FolderInspectionNode& operator*() const { return *node_; }
    const FolderInspectionNode* operator->() const { return node_; }
    const FolderInspectionNode* get() const { return node_; }

private:
    const FolderInspectionNode* node_ = nullptr;
};

// One child in the comparison of two trees. Its identity is `id`, the child's path.
struct FolderInspectionRow {
    std::string id;
    std::string name;
    // The child on each side: the tree's own node, shared with the tree and keeping it alive, or
    // a zero-byte stand-in. A row copies no node, so a child of 100,000 files costs it a pointer.
    std::shared_ptr<const FolderInspectionNode> before;
    std::shared_ptr<const FolderInspectionNode> after;
    std::optional<std::int64_t> beforeBytes;
    std::optional<std::int64_t> afterBytes;

    // afterBytes − beforeBytes (saturating) when both are known.
    std::optional<std::int64_t> delta() const;
    // True when either side has a list of children, even an empty one.
    bool canOpen() const;
    bool isFileGroup() const;

    // Equal when the nodes are, wherever they are kept.
    friend bool operator==(const FolderInspectionRow&, const FolderInspectionRow&);
};

namespace FolderInspection {

using SharedNode = std::shared_ptr<const FolderInspectionNode>;

// One row per child path of either node (the first child of a path on each side counts). A side
// without that child gets a zero-byte partner when its node lists its children completely, so
// the row's change is defined; otherwise that side stays absent. Rows are ordered by the size
// of the change (missing sizes count as 0), largest first; then by size (after, else before),
// largest first; then by name in the file browser's order; then by path, so the order is total.
// The rows share the children of the two nodes.
std::vector<FolderInspectionRow> rows(const SharedNode& before, const SharedNode& after);
// The same for two trees held by value, which are first copied into shared nodes once each: a
// caller that keeps its trees passes them shared.
std::vector<FolderInspectionRow> rows(const std::optional<FolderInspectionNode>& before,
                                      const std::optional<FolderInspectionNode>& after);

// The same rows in no particular order, for a caller that keeps only some of them.
std::vector<FolderInspectionRow> unorderedRows(const SharedNode& before, const SharedNode& after);

// Puts the first `first` rows in the order of rows(); the others follow in no particular order.
void order(std::vector<FolderInspectionRow>& rows,
           std::size_t first = std::numeric_limits<std::size_t>::max());

} // namespace FolderInspection

} // namespace kestrune
