#pragma once

#include "app/platform/Icons.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/Translate.h"

#include <QWidget>

class QMenu;

namespace kestrune {

class CompactToolbarButton;
class MemoryHistory;

// Whether the file that held a clipboard item's content was missing when the history was read:
// the item can be neither shown nor copied again.
bool clipboardContentMissing(const MemoryRecord& record);
inline constexpr const char* clipboardContentMissingNote = translatable(
    "The copied content can’t be shown or copied again: its file is missing from the history.");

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
