#pragma once

#include "app/platform/Icons.h"
#include "core/memory/MemoryRecord.h"

#include <QWidget>

class QMenu;

namespace kestrune {

class CompactToolbarButton;
class MemoryHistory;

// The three actions on one stored clipboard item: "Copy Again", "Pin" or "Unpin" (by the
// record's own flag) and "Delete". Each goes to the memory service, which finds the item by id.
void addClipboardActions(QMenu& menu, MemoryHistory& memory, const MemoryRecord& record);

// The same actions as a row of compact buttons, 6 px apart, for the inspector.
class ClipboardActionButtons final : public QWidget {
    Q_OBJECT

public:
    ClipboardActionButtons(MemoryHistory& memory, const MemoryRecord& record,
                           QWidget* parent = nullptr, const Icons& icons = standardIcons());

    CompactToolbarButton* copyButton() const { return copy_; }
    CompactToolbarButton* pinButton() const { return pin_; }
    CompactToolbarButton* deleteButton() const { return delete_; }

private:
    CompactToolbarButton* copy_;
    CompactToolbarButton* pin_;
    CompactToolbarButton* delete_;
};

} // namespace kestrune
