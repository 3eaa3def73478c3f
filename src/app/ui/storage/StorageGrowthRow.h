#pragma once

#include <QAbstractButton>
#include <QRect>
#include <QString>

namespace kestrune {

// Where a growth row's texts lie, in the row's direction: the name at the leading edge, the
// growth at the trailing one.
struct StorageGrowthRowLayout {
    QRect name;
    QRect growth;
};

// One folder of "Grew the most": its name, cut in the middle where it must be, and its growth,
// a button that opens the folder's chart.
class StorageGrowthRow final : public QAbstractButton {
public:
    StorageGrowthRow(QString name, QString growth, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const QString& growth() const { return growth_; }
    // The layout at the row's size and direction.
    StorageGrowthRowLayout rowLayout() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString growth_;
};

} // namespace kestrune
