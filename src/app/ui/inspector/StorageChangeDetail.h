#pragma once

#include "app/ui/inspector/DetailRow.h"

#include <QWidget>

#include <functional>

namespace kestrune {

struct FolderSize;

// What a folder-size change shows, in order: the size card, the inspect button (when offered),
// the allocated-storage note, the Trash section, the combined-times note, the measurement time,
// the heading and the breakdown into at most 8 child folders with the remainder, and the closing
// note. Every sum saturates. Rows point into `before` and `after`, which must outlive them.
DetailRows storageChangeRows(const FolderSize& before, const FolderSize& after, bool offersInspect);

// The card of an earlier and a later byte count side by side, with the signed change below.
class StorageSizeComparison final : public QWidget {
    Q_OBJECT

public:
    StorageSizeComparison(std::int64_t before, std::int64_t after, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrune
