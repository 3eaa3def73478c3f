/*
 * Offers copying, pinning and deleting for one stored clipboard record, as entries in a caller's
 * menu or as a row of buttons. Both forms read the record once to pick the pin label and to
 * disable copying when stored content is absent, then connect each click to the memory history.
 * Nothing here refreshes the labels later, so a toggled pin shows in the next menu or row built.
 */
#include "app/ui/memory/ClipboardActions.h"

#include "app/model/MemoryHistory.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QMenu>

namespace kestrune {

namespace {

QString pinTitle(const MemoryRecord& record) {
    return record.pinned ? translated("Unpin") : translated("Pin");
}

} // namespace

// The flags say what was stored and the optional parts what is there now. One lost part is enough:
// a record with its text still counts as missing when its stored payload is absent.
bool clipboardContentMissing(const MemoryRecord& record) {
    return (record.payloadStored == true && !record.payload) ||
           (record.textStored == true && !record.text);
}

void addClipboardActions(QMenu& menu, MemoryHistory& memory, const MemoryRecord& record) {
    QAction* copy = menu.addAction(translated("Copy Again"));
    if (clipboardContentMissing(record)) {
        copy->setEnabled(false);
        copy->setToolTip(translated(clipboardContentMissingNote));
    }
    // The whole record is copied, since the caller's reference may be gone when the entry is
    // chosen. With the history as context, the connection ends when it is destroyed.
    QObject::connect(copy, &QAction::triggered, &memory,
                     [&memory, record] { memory.copyAgain(record); });
    QObject::connect(menu.addAction(pinTitle(record)), &QAction::triggered, &memory,
                     [&memory, id = record.id] { memory.togglePin(id); });
    QObject::connect(menu.addAction(translated("Delete")), &QAction::triggered, &memory,
                     [&memory, id = record.id] { memory.remove(id); });
}

ClipboardActionButtons::ClipboardActionButtons(MemoryHistory& memory, const MemoryRecord& record,
                                               QWidget* parent, const Icons& icons)
    : QWidget(parent) {
    const CompactButtonStyle style{Theme::exportForeground, Theme::exportBackground, true, false};
    copy_ = new CompactToolbarButton(translated("Copy Again"), "", style, this, icons);
    pin_ = new CompactToolbarButton(pinTitle(record), "", style, this, icons);
    delete_ = new CompactToolbarButton(translated("Delete"), "", style, this, icons);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (QWidget* button : {copy_, pin_, delete_}) {
        row->addWidget(button);
    }
    // The stretch takes the spare width, so the buttons stay together at the leading edge.
    row->addStretch(1);
    if (clipboardContentMissing(record)) {
        copy_->setEnabled(false);
        copy_->setToolTip(translated(clipboardContentMissingNote));
    }
    connect(copy_, &QAbstractButton::clicked, &memory,
            [&memory, record] { memory.copyAgain(record); });
    connect(pin_, &QAbstractButton::clicked, &memory,
            [&memory, id = record.id] { memory.togglePin(id); });
    connect(delete_, &QAbstractButton::clicked, &memory,
            [&memory, id = record.id] { memory.remove(id); });
}

} // namespace kestrune
