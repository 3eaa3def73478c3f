/*
 * Words the last measured sizes as text and shows them in a panel whose list is built on demand.
 * The constructor copies the report and makes the title, summary and caveat at once; makeRows runs
 * later, from the disclosure group's builder, and reads that copy rather than the caller's report.
 * The view does not follow later measurements, so new sizes need a new view. storageSummary and
 * measuredLine depend on no widget and can be called without one.
 */
#include "app/ui/inspector/StorageMeasurementsView.h"

#include "app/platform/Translated.h"
#include "app/ui/inspector/StorageMeasurementTexts.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Typography.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Checked.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr const char* caveat = translatable(
    "Sum of last-measured sizes, not a live total. Unmeasured items are excluded. Measurements "
    "are dated individually; unfinished work continues on later checks while Kestrune stays "
    "open. Quitting preserves completed sizes; unfinished traversals restart next launch.");

} // namespace

std::string storageSummary(const StorageMeasurementReport& report, std::int64_t extraBytes) {
    // The extra bytes join the total but not the counts: 2 GB in the records and 0.5 GB extra make
    // 2.5 GB, still beside "3 of 4 measured". The plural form below follows the number of records,
    // not the number measured.
    std::string total = byteString(Checked::add(report.knownBytes(), extraBytes));
    // A folder without child folders has nothing to count.
    if (report.records.empty()) {
        return total;
    }
    // TRANSLATORS: {size} is a total size, as "2.5 GB"; {measured} how many of the {count}
    // items have a size.
    return fillIn(translatePlural("{size} · {measured} of {count} measured",
                                  "{size} · {measured} of {count} measured", report.records.size()),
                  {{"size", total},
                   {"measured", std::to_string(report.measuredCount())},
                   {"count", std::to_string(report.records.size())}});
}

std::optional<std::string> measuredLine(const StorageMeasurementRecord& record) {
    if (!record.measuredAt) {
        return std::nullopt;
    }
    const std::string date = Formats::abbreviatedDateTime(*record.measuredAt);
    // Both forms carry the date of the old measurement; only the suffix tells that the size is out
    // of date.
    return record.matchesObservedMetadata()
               // TRANSLATORS: {date} is a date and time, as "Dec 17, 2026, 9:41 AM".
               ? fillIn(translate("Measured {date}"), {{"date", date}})
               // TRANSLATORS: {date} as in "Measured {date}"; the item changed since.
               : fillIn(translate("Measured {date} · Refresh pending"), {{"date", date}});
}

StorageMeasurementsView::StorageMeasurementsView(QString title,
                                                 const StorageMeasurementReport& report,
                                                 std::int64_t extraBytes, QWidget* parent)
    : QWidget(parent), report_(std::make_shared<const StorageMeasurementReport>(report)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(SheetParts::plain(title, Typography::heading(), this));
    QFont medium = Typography::body();
    medium.setWeight(QFont::Medium);
    summary_ = SheetParts::plain(qt(storageSummary(*report_, extraBytes)), medium, this);
    column->addWidget(summary_);
    column->addWidget(
        SheetParts::text(translated(caveat), Typography::secondary(), Theme::secondaryText, this));
    if (!report_->records.empty()) {
        // The builder captures this view and is called after the constructor has returned. The
        // group is a child of the view and is deleted with it, so the captured pointer does not go
        // stale while the group is in use.
        group_ = new DisclosureGroup(
            translated("Individual measurements"),
            [this](QWidget* parent) { return makeRows(parent); }, this);
        column->addWidget(group_);
    }
}

QWidget* StorageMeasurementsView::makeRows(QWidget* parent) const {
    auto* rows = new QWidget(parent);
    // Set before the labels are made: they take their font from this widget, so a change here
    // reaches names, sizes, dates and problems alike.
    rows->setFont(Typography::secondary());
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(14);
    // `item` is followed without a test, so each record must have one that is still valid when the
    // list is first opened, not just when the view is made.
    for (const StorageMeasurementRecord& record : report_->records) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(4);
        auto* line = new QHBoxLayout;
        // Drawn by the kit, isolated: a right-to-left name starts at the leading edge like the
        // others, away from its size. Two lines at most, cut after the second.
        QLabel* name = plainLabel(qt(record.item->name), rows->font(), rows);
        // With a line spacing of 16 this is 34: two lines and 2 pixels to spare. It is a maximum,
        // so a short name takes only the height it needs.
        name->setMaximumHeight(2 * name->fontMetrics().lineSpacing() + 2);
        line->addWidget(name, 1, Qt::AlignTop);
        // Only an absent size reads as pending; a measured size of 0 is still printed as a size.
        QLabel* size =
            SheetParts::plain(record.bytes ? qt(byteString(*record.bytes)) : translated("Pending"),
                              tabularDigits(rows->font()), rows);
        size->setWordWrap(false);
        // Minimum makes the size hint the least width, so the size stays whole on its one line and
        // the name, which has the stretch, wraps instead.
        size->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        line->addWidget(size, 0, Qt::AlignTop);
        entry->addLayout(line);
        if (const auto dated = measuredLine(record)) {
            entry->addWidget(
                SheetParts::text(qt(*dated), rows->font(), Theme::secondaryText, rows));
        }
        // Recorded in English; shown in the reader's language where the catalogue knows it.
        if (record.issue) {
            // An empty issue skips the catalogue lookup but still adds its label, without text.
            const QString issue =
                record.issue->empty() ? QString() : translated(record.issue->c_str());
            entry->addWidget(SheetParts::text(issue, rows->font(), Theme::secondaryText, rows));
        }
        column->addLayout(entry);
    }
    return rows;
}

} // namespace kestrune
