#pragma once

#include "core/capture/FolderInspection.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The largest size changes of the files lying directly in one folder between two observations,
// from what the two direct-files groups recorded. Pure.
struct DirectFileChangeList {
    static constexpr std::size_t shown = 8;

    struct Row {
        // The file's path in the tree: an identity only, never shown.
        std::string id;
        std::string name;
        std::int64_t change = 0;
        // The name, then the two sizes joined by " → ".
        std::string toolTip;

        bool operator==(const Row&) const = default;
    };

    // False unless both groups are present and recorded every file.
    bool available = false;
    // The first `shown` changed files, largest change first.
    std::vector<Row> rows;
    // The changed files beyond those, and their net change (saturating).
    std::int64_t restCount = 0;
    std::int64_t restNet = 0;

    // One pass over the two groups keeps the changed files, and only the first `shown` of them
    // are ordered; no file node is copied.
    static DirectFileChangeList make(FolderInspectionNodeRef before, FolderInspectionNodeRef after);
    // The same for the direct files of two recorded folder sizes, walking their file-size maps:
    // a folder of 100,000 files builds no tree.
    static DirectFileChangeList make(const FolderSize& before, const FolderSize& after);
    // "N other changed files: ±size net", or nothing when every changed file is listed.
    std::optional<std::string> summary() const;
};

// The direct-files group of a recorded folder size, or nothing when it records none.
std::optional<FolderInspectionNode> directFileGroup(const FolderSize& folder);

// Shows a DirectFileChangeList: the unavailable text, or the heading, the rows and the summary.
// No Q_OBJECT: moc cannot read the core header this one includes.
class DirectFileChanges final : public QWidget {
public:
    DirectFileChanges(FolderInspectionNodeRef before, FolderInspectionNodeRef after,
                      QWidget* parent = nullptr);
    explicit DirectFileChanges(const DirectFileChangeList& list, QWidget* parent = nullptr);
};

} // namespace kestrune
