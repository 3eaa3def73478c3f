#pragma once

// What the smoke test's tour checks of each view in another language: that every text has room
// (by geometry, see support/LayoutChecks.h) and, right to left, that the windows, the sheets and
// what the kit paints by hand are mirrored.

#include "app/platform/Translated.h"
#include "app/ui/inspector/FolderSizeRow.h"
#include "app/ui/kit/CompactEventRow.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/storage/StorageGrowthRow.h"
#include "app/ui/workspace/ContentPane.h"
#include "app/ui/workspace/HistoryListView.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/Sidebar.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "support/LayoutChecks.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrune {

// Whether the gettext catalogue (.mo) at `path` translates any of the program's texts: more than
// its header and the writing direction's convention. False when it cannot be read.
inline bool catalogueHoldsProgramTexts(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (bytes.size() < 20) {
        return false;
    }
    const auto word = [&bytes](std::size_t at, bool swapped) -> std::uint32_t {
        if (at + 4 > bytes.size()) {
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[at + (swapped ? 3 - i : i)]);
            value |= std::uint32_t(byte) << (8 * i);
        }
        return value;
    };
    const bool swapped = word(0, false) != 0x950412deU;
    if (swapped && word(0, true) != 0x950412deU) {
        return false;
    }
    const std::uint32_t count = word(8, swapped);
    const std::uint32_t originals = word(12, swapped);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t length = word(originals + 8 * i, swapped);
        const std::uint32_t offset = word(originals + 8 * i + 4, swapped);
        if (offset + std::uint64_t(length) > bytes.size()) {
            return false;
        }
        const std::string_view text(bytes.data() + offset, length);
        if (!text.empty() && text != "default:LTR") {
            return true;
        }
    }
    return false;
}

// Every text of `view` that has no room: clipped, cut short, overlapping another, or a control
// out of reach.
inline std::vector<QString> layoutFaults(const QWidget& view) {
    std::vector<QString> faults = clippedInside(view);
    for (auto* more : {cutShortTexts, overlappingTexts}) {
        for (QString& fault : more(view)) {
            faults.push_back(std::move(fault));
        }
    }
    for (const QString& control : unreachableControls(view)) {
        faults.push_back(QStringLiteral("out of reach: ") + control);
    }
    return faults;
}

// The texts of `view` a person sees in English though the catalogue says them otherwise: a
// label's, a button's, a painted text's, an accessible name, a tooltip, the window's title, and
// the entries of its menus. A text the catalogue leaves as it is (a name, a word the same in both
// languages, the program's own name, which the desktop entry offers to translate) is not counted.
inline std::vector<QString> leftInEnglish(const QWidget& view) {
    std::vector<QString> left;
    const auto check = [&left](const QString& text, const QString& where) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && trimmed != QStringLiteral("Kestrune") &&
            translated(trimmed.toUtf8().constData()) != trimmed) {
            left.push_back(QStringLiteral("left in English: ") + where + QStringLiteral(" \u201C") +
                           trimmed.left(60) + QStringLiteral("\u201D"));
        }
    };
    check(view.windowTitle(), QStringLiteral("window title"));
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view) || widget->window() != view.window()) {
            continue;
        }
        const QString kind = QString::fromLatin1(widget->metaObject()->className());
        check(shownTextOf(*widget), kind);
        check(widget->accessibleName(), kind + QStringLiteral("'s accessible name"));
        check(widget->toolTip(), kind + QStringLiteral("'s tooltip"));
    }
    for (const QMenu* menu : view.findChildren<QMenu*>()) {
        check(menu->title(), QStringLiteral("menu"));
        for (const QAction* action : menu->actions()) {
            check(action->text(), QStringLiteral("menu entry"));
        }
    }
    return left;
}

// Where `widget` lies across `root`, one of its ancestors, from 0 (the left edge) to 1 (the right).
inline double acrossOf(const QWidget& widget, const QWidget& root) {
    const QPoint centre = widget.mapTo(&root, widget.rect().center());
    return root.width() > 0 ? double(centre.x()) / root.width() : 0;
}

// What of `view` is not mirrored though the language is written right to left: the application's
// and the view's direction, the main window's sidebar at the right and inspector at the left, a
// timeline row's painted symbol, a compact row's time and a folder row's symbol at their right
// edge, a growth row's name right of its growth, a symbol laid out before its text right of it.
inline std::vector<QString> unmirrored(QWidget& view, WorkspaceView* workspace) {
    std::vector<QString> faults;
    if (QGuiApplication::layoutDirection() != Qt::RightToLeft) {
        faults.push_back(QStringLiteral("the application's layout direction is left to right"));
    }
    if (view.layoutDirection() != Qt::RightToLeft) {
        faults.push_back(QStringLiteral("the view's layout direction is left to right: ") +
                         QString::fromLatin1(view.metaObject()->className()));
    }
    // The main window itself: its sidebar and its timeline.
    const bool mainWindow = workspace && workspace->window() == &view;
    if (mainWindow && workspace->sidebar() && workspace->sidebar()->isVisible() &&
        acrossOf(*workspace->sidebar(), view) < 0.5) {
        faults.push_back(QStringLiteral("the sidebar is not at the window's right"));
    }
    if (mainWindow && workspace->inspectorPane() && workspace->inspectorPane()->isVisible() &&
        acrossOf(*workspace->inspectorPane(), view) > 0.5) {
        faults.push_back(QStringLiteral("the inspector is not at the window's left"));
    }
    if (mainWindow) {
        HistoryListView& list = *workspace->contentPane()->historyList();
        for (int row = 0; list.isVisible() && row < list.rows().rowCount(); ++row) {
            if (!list.rows().eventAt(row)) {
                continue;
            }
            QStyleOptionViewItem option;
            const QModelIndex index = list.rows().index(row);
            option.rect = list.visualRect(index);
            option.direction = list.viewport()->layoutDirection();
            const QRectF symbol = list.delegate().symbolRect(option, index);
            if (symbol.isEmpty() || symbol.center().x() < option.rect.center().x()) {
                faults.push_back(QStringLiteral("a timeline row's symbol is not at its right"));
            }
            break;
        }
    }
    for (const CompactEventRow* row : view.findChildren<CompactEventRow*>()) {
        if (row->isVisibleTo(&view) && row->rowLayout().time.center().x() < row->width() / 2.0) {
            faults.push_back(QStringLiteral("a compact row's time is not at its right"));
            break;
        }
    }
    // These rows have no meta-object of their own: findChildren would return every widget.
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view)) {
            continue;
        }
        if (const auto* row = dynamic_cast<const FolderSizeRow*>(widget);
            row && row->rowLayout().symbol.center().x() < row->width() / 2.0) {
            faults.push_back(QStringLiteral("a folder row's symbol is not at its right"));
            break;
        }
        if (const auto* row = dynamic_cast<const StorageGrowthRow*>(widget)) {
            const StorageGrowthRowLayout parts = row->rowLayout();
            if (parts.name.center().x() < parts.growth.center().x()) {
                faults.push_back(QStringLiteral("a growth row's name is not right of its growth"));
                break;
            }
        }
    }
    // A symbol laid out before a text leads it: right to left, it stands right of the text.
    for (SymbolView* symbol : view.findChildren<SymbolView*>()) {
        QLayout* row = symbol->parentWidget()->layout();
        if (!symbol->isVisibleTo(&view) || !row) {
            continue;
        }
        for (QLabel* title :
             symbol->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (title->isVisibleTo(&view) && !title->text().isEmpty() &&
                row->indexOf(symbol) >= 0 && row->indexOf(symbol) < row->indexOf(title) &&
                symbol->geometry().center().x() < title->geometry().center().x()) {
                faults.push_back(QStringLiteral("a symbol stands left of its text: ") +
                                 describedText(*title));
            }
        }
    }
    return faults;
}

} // namespace kestrune
