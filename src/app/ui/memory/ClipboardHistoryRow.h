#pragma once

#include "app/platform/Icons.h"
#include "core/memory/MemoryRecord.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace kestrune {

class MemoryHistory;

// The accent's opacity in a clipboard row's fill and border.
struct ClipboardRowLook {
    qreal fillOpacity;
    qreal borderOpacity;
    bool operator==(const ClipboardRowLook&) const = default;
};
ClipboardRowLook clipboardRowLook(bool selected, bool hovered);

// The detail line of a clip: the present ones among its content type, its application and its
// time, joined by " · ".
std::string clipboardDetail(const MemoryRecord& record, const std::string& time);

// Up to `lines` lines of plain text, wrapped at words, the last one elided.
class LineLimitedText final : public QWidget {
    Q_OBJECT

public:
    LineLimitedText(const QString& text, QFont font, int lines, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The lines the text takes at `width`, at most the limit.
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int lines_;
    // The last count, kept: a row's layout asks at one width several times, and its paint again.
    mutable int countedWidth_ = -1;
    mutable int countedLines_ = 0;
};

// One clipboard item of the clipboard list: what was copied, when and from where. A click
// anywhere but the copy button selects it; the copy button puts it back on the clipboard; the
// context menu holds the clipboard actions. Keeps no copy of the archive beyond its record. An
// image clip's thumbnail is decoded on the background pool and shown when it comes.
class ClipboardHistoryRow final : public QWidget {
    Q_OBJECT

public:
    ClipboardHistoryRow(MemoryHistory& memory, MemoryRecord record, bool selected,
                        std::function<void()> select, QWidget* parent = nullptr,
                        const Icons& icons = standardIcons());

    const MemoryRecord& record() const { return record_; }
    // About the height a row of `record` takes at `width` before one is made; `scale`: the
    // listing text scale.
    static int estimatedHeight(const MemoryRecord& record, int width, qreal scale);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }

    // The symbol's badge, named "pinned" or "unpinned".
    QWidget* icon() const { return icon_; }
    QLabel* thumbnail() const { return thumbnail_; }
    LineLimitedText* title() const { return title_; }
    QLabel* detail() const { return detail_; }
    QToolButton* copyButton() const { return copy_; }

    static constexpr QSize thumbnailBox{70, 50};

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    MemoryHistory& memory_;
    MemoryRecord record_;
    bool selected_;
    bool hovered_ = false;
    std::function<void()> select_;
    QWidget* icon_;
    QLabel* thumbnail_ = nullptr;
    LineLimitedText* title_;
    QLabel* detail_;
    QToolButton* copy_;
};

} // namespace kestrune
