#pragma once

#include "app/platform/Icons.h"
#include "app/ui/workspace/SidebarRows.h"

#include <QAbstractButton>

namespace kestrune {

// A destination row of the sidebar, painted: symbol, title, count badge, and the tinted
// highlight while selected. No hover look; the whole row takes clicks. Its checked state is the
// selected state.
class DestinationRowButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit DestinationRowButton(QWidget* parent = nullptr, const Icons& icons = standardIcons());

    const DestinationRow& row() const { return row_; }
    void setRow(DestinationRow row);

    QSize sizeHint() const override;
    // Room for the symbol, the whole title and the count.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The title as it fits `width`, shaped again only when the title, font or width changes: the
    // sidebar repaints every row whenever its list moves.
    const QString& elidedTitle(qreal width) const;

    DestinationRow row_{};
    bool hasRow_ = false;
    const Icons& icons_;
    mutable QString elidedFrom_;
    mutable QFont elidedFont_;
    mutable qreal elidedWidth_ = -1;
    mutable QString elided_;
};

// A saved snapshot of the sidebar: flag, name and time, in solid snapshot colour while active.
class SnapshotRowButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit SnapshotRowButton(QWidget* parent = nullptr, const Icons& icons = standardIcons());

    const SnapshotRow& row() const { return row_; }
    void setRow(SnapshotRow row);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SnapshotRow row_{};
    bool hasRow_ = false;
    QString time_;
    const Icons& icons_;
};

} // namespace kestrune
