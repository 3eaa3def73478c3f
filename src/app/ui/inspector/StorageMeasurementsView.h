#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;

namespace kestrune {

class DisclosureGroup;
struct StorageMeasurementReport;

// The last measured sizes of a group of items (application bundles, or the child folders of one
// storage root): a title, the total of the known sizes with how many items have one, a caveat,
// and a collapsed list of the items with their size, date and problem. Without items there is
// neither a count nor a list. Measures nothing and has no actions; the list's rows are made when
// it is first expanded.
class StorageMeasurementsView final : public QWidget {
    Q_OBJECT

public:
    StorageMeasurementsView(QString title, const StorageMeasurementReport& report,
                            std::int64_t extraBytes, QWidget* parent = nullptr);

    QLabel* summaryLabel() const { return summary_; }
    // Absent without items.
    DisclosureGroup* measurements() const { return group_; }

private:
    QWidget* makeRows(QWidget* parent) const;

    // Behind a pointer: moc cannot read the core's headers.
    std::shared_ptr<const StorageMeasurementReport> report_;
    QLabel* summary_ = nullptr;
    DisclosureGroup* group_ = nullptr;
};

} // namespace kestrune
