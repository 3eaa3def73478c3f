#pragma once

#include "app/platform/Icons.h"
#include "app/ui/inspector/FolderInspectorState.h"
#include "app/ui/kit/Theme.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kestrune {

// What one row of the folder-sizes inspector shows.
struct FolderRowLook {
    // A root folder: 9 above and below and a semibold name; a child row: 6 and the plain font.
    bool root = false;
    // Absent: no chevron; true: open; false: closed.
    std::optional<bool> disclosure;
    // "folder", or "doc" for the direct-files group.
    std::string symbol = "folder";
    QString name;
    // Space before the chevron or the symbol.
    int inset = 0;

    struct Column {
        FolderInspector::SizeCell cell;
        int width = 0;
        // The change column's colour; absent: the default text colour.
        std::optional<Adaptive> colour;
    };
    std::vector<Column> columns;
    // The row's own tooltip; a size cell's is its full text.
    QString toolTip;
};

// Where the parts of a folder row lie, in the row's direction: right to left, the chevron and
// the symbol stand at the right edge and the cells at the left.
struct FolderRowLayout {
    std::optional<QRectF> chevron;
    QRectF symbol;
    QRect name;
    struct Cell {
        QRect rect;
        // The longest of the cell's forms that fits its width.
        QString text;
    };
    std::vector<Cell> cells;
};

// One painted row: chevron, symbol, name and size cells, each cell in the longest of its forms
// that fits. One widget per row, so a folder with thousands of children opens quickly. Pressed
// with the mouse or with Space or Return when it has an action. No Q_OBJECT: moc cannot read the
// core headers this one includes.
class FolderSizeRow final : public QWidget {
public:
    FolderSizeRow(FolderRowLook look, std::function<void()> pressed, QWidget* parent = nullptr,
                  const Icons& icons = standardIcons());

    const FolderRowLook& look() const { return look_; }
    // Shows another look, such as the other state of its chevron.
    void setLook(FolderRowLook look);
    // The form each cell shows at the current width.
    std::vector<QString> shownCells() const;
    // The layout at the current size and direction: what is painted and what the pointer finds.
    FolderRowLayout rowLayout() const;
    // The tooltip at a point of the row.
    QString toolTipAt(QPoint point) const;
    void press();

    // The height of every root row (root) or child row, whatever it shows.
    static int rowHeight(bool root);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont nameFont() const;

    FolderRowLook look_;
    std::function<void()> pressed_;
    const Icons& icons_;
};

} // namespace kestrune
