/*
 * Turns two recorded sizes of one folder into the ordered rows of a storage change, and draws the
 * card that sets the two totals side by side. storageChangeRows makes data, not widgets, and its
 * order is the order of the list. What stands between the size card and the breakdown heading
 * depends on `offersInspect` and on which values the records hold; the card, the heading and the
 * closing note are there in every case. StorageSizeComparison needs just the two byte counts and
 * keeps neither once its labels are made.
 */
#include "app/ui/inspector/StorageChangeDetail.h"

#include "app/platform/Translated.h"
#include "app/ui/inspector/FolderInspectorState.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/FolderSize.h"
#include "core/journal/StorageBreakdown.h"
#include "core/platform/Checked.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrune {

DetailRows storageChangeRows(const FolderSize& before, const FolderSize& after,
                             bool offersInspect) {
    DetailRow card{DetailRow::Kind::sizeComparison};
    card.before = before.bytes;
    card.after = after.bytes;
    DetailRows rows{std::move(card)};
    if (offersInspect) {
        DetailRow button{DetailRow::Kind::inspectButton, translate("Inspect Folder Sizes")};
        // These are the addresses of the reference parameters, not copies: a temporary passed as
        // either record would leave them dangling as soon as the caller's expression ends.
        button.folderBefore = &before;
        button.folderAfter = &after;
        rows.push_back(std::move(button));
    }
    // Only the later record is asked, so an allocated size known just for the earlier one gives no
    // note. A recorded zero still does, since the test is for presence.
    if (after.allocatedBytes) {
        // TRANSLATORS: {size} is the space the folder's files take on disk, as "1.2 GB".
        const std::string note = translate("Allocated File Storage: {size} at the latest "
                                           "measurement. Shared file-system blocks can be counted "
                                           "more than once; this is not guaranteed reclaimable "
                                           "space.");
        rows.push_back(
            DetailRow::note(fillIn(note, {{"size", byteString(*after.allocatedBytes)}})));
    }
    // The later record decides whether this is the Trash. Each count has its own test, so one is
    // shown without the other, and the note appears even with neither.
    if (after.isTrash()) {
        if (before.itemCount) {
            rows.push_back(contextField(translate("Previously observed items"),
                                        std::to_string(*before.itemCount)));
        }
        if (after.itemCount) {
            rows.push_back(
                contextField(translate("Latest observed items"), std::to_string(*after.itemCount)));
        }
        rows.push_back(DetailRow::note(translate(
            "This covers only the approved Trash folder, not Trash on other volumes. A decrease "
            "can mean items were deleted, restored, or moved elsewhere; it does not confirm Empty "
            "Trash was used or disk space was freed. Activity between checks may be missed.")));
    }
    // One rolling record is enough, as the difference then already mixes times. A record without
    // the flag counts as not rolling.
    if (before.rollingMeasurement.value_or(false) || after.rollingMeasurement.value_or(false)) {
        rows.push_back(DetailRow::note(translate(
            "These totals combine last-measured child-folder sizes from different times. They "
            "show changes in recorded sizes, not an instantaneous disk measurement.")));
    }
    if (after.measuredAt) {
        rows.push_back(DetailRow::field(translate("Size recorded"),
                                        Formats::abbreviatedDateTime(*after.measuredAt)));
    }
    rows.push_back(DetailRow::heading(translate("Where the Size Changed")));
    const StorageBreakdown breakdown = StorageBreakdown::make(before, after, 8);
    if (!breakdown.isAvailable) {
        rows.push_back(
            DetailRow::note(translate("A comparable breakdown wasn’t recorded for both "
                                      "observations. The total size change is still available.")));
    } else {
        for (const StorageContribution& contribution : breakdown.contributions) {
            // This key stands for the files directly in the folder, not for a child folder. Its
            // row also carries the two whole records, which the rows of child folders do not.
            const bool directFiles = contribution.name == FolderSize::directFilesKey;
            DetailRow row{DetailRow::Kind::contribution,
                          FolderInspector::shownName(contribution.name, directFiles)};
            row.before = contribution.before;
            row.after = contribution.after;
            if (directFiles) {
                row.folderBefore = &before;
                row.folderAfter = &after;
            }
            rows.push_back(std::move(row));
        }
        // This is a net value: outside the rows above, +5 MB and -5 MB cancel to 0 and leave no
        // remainder row. The text about no individual changes needs both a zero here and an empty
        // list.
        if (breakdown.otherDelta != 0) {
            DetailRow remainder{DetailRow::Kind::remainder, translate("Other Changes")};
            // A remainder has no earlier and later size, so `after` holds the signed difference
            // itself. Code that reads this row must not take it for a total.
            remainder.after = breakdown.otherDelta;
            rows.push_back(std::move(remainder));
            rows.push_back(DetailRow::note(
                translate("The remaining net change outside the breakdown shown above.")));
        } else if (breakdown.contributions.empty()) {
            rows.push_back(DetailRow::secondaryText(
                translate("No individual folder changes in the available breakdown.")));
        }
    }
    // Added outside the branches, so it closes the list with or without a breakdown.
    rows.push_back(
        DetailRow::note(translate("Logical file sizes. File-system clones, compression, and "
                                  "overlapping locations mean this is not physical disk usage.")));
    return rows;
}

namespace {

QWidget* sizeColumn(const QString& title, std::int64_t bytes, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    QLabel* heading = plainLabel(title, Typography::secondary(), column);
    tint(*heading, QPalette::WindowText, Theme::secondaryText);
    layout->addWidget(heading);
    layout->addWidget(plainLabel(QString::fromStdString(byteString(bytes)),
                                 tabularDigits(Typography::heading()), column));
    // Expanding, and given equal stretch by the card, so the two columns share the width that the
    // arrow leaves.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return column;
}

} // namespace

StorageSizeComparison::StorageSizeComparison(std::int64_t before, std::int64_t after,
                                             QWidget* parent)
    : QWidget(parent) {
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(14, 14, 14, 14);
    card->setSpacing(12);
    // It has no parent until addLayout hands it to the card; the columns and the arrow already
    // belong to this widget.
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(sizeColumn(translated("Before"), before, this), 1);
    top->addWidget(new SymbolView("arrow.right", 13, Theme::secondaryText, this), 0,
                   Qt::AlignVCenter);
    top->addWidget(sizeColumn(translated("After"), after, this), 1);
    card->addLayout(top);
    // Later minus earlier, so growth is positive: 3 GB before and 5 GB after give +2 GB. A plain
    // subtraction of two signed 64-bit counts could overflow, which is undefined. The same value
    // picks both the text and its colour.
    const std::int64_t change = Checked::sub(after, before);
    // TRANSLATORS: {change} is a signed size change, as "+1.2 GB".
    QLabel* line = plainLabel(QString::fromStdString(fillIn(translate("Change: {change}"),
                                                            {{"change", signedBytes(change)}})),
                              tabularDigits(Typography::heading()), this);
    tint(*line, QPalette::WindowText, Theme::sizeChange(change));
    card->addWidget(line);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StorageSizeComparison::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // The colour is resolved at each paint rather than stored, so a changed appearance shows at
    // the next repaint. Child labels are painted afterwards, on top of this tint.
    painter.fillPath(shape, withOpacity(Theme::storage.resolve(*this), 0.08));
}

} // namespace kestrune
