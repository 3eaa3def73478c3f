/*
 * Keeps a flag and a sheet in step by comparing changes from either side with `presented_`, so
 * that neither side echoes the other.
 */
#include "app/ui/kit/SheetBinding.h"

#include "app/ui/kit/Sheet.h"

namespace kestrune {

SheetBinding::SheetBinding(Sheet& sheet, std::function<void(bool)> write, QObject* parent)
    : QObject(parent), sheet_(&sheet), write_(std::move(write)) {
    connect(sheet_, &QDialog::finished, this, &SheetBinding::finished);
}

void SheetBinding::setPresented(bool presented) {
    if (presented == presented_) {
        return;
    }
    // Set before reject(), which emits `finished` during the call: finished() then finds false and
    // writes nothing.
    presented_ = presented;
    if (!sheet_) {
        return;
    }
    if (presented) {
        sheet_->open();
    } else if (sheet_->isVisible()) {
        sheet_->reject();
    }
}

void SheetBinding::finished() {
    if (presented_) {
        presented_ = false;
        write_(false);
    }
}

} // namespace kestrune
