#pragma once

#include "app/platform/Icons.h"
#include "app/ui/inspector/DetailRow.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>

namespace kestrune {

// The groups a person opened in one inspector, by key, kept while it shows the same event.
using OpenedGroups = std::shared_ptr<std::set<std::string>>;

// What the row widgets need beyond their row.
struct DetailRowContext {
    // Opens the folder inspector on a pair of measurements; absent when not offered.
    std::function<void(const FolderSize& before, const FolderSize& after)> inspectFolder;
    OpenedGroups opened = std::make_shared<std::set<std::string>>();
    // Makes the keys of the groups of one block unique in the inspector.
    std::string keyPrefix;
    // The symbols of the buttons; the standard ones when absent.
    const Icons* icons = nullptr;
};

// The property of a disclosure group that holds its key in OpenedGroups.
inline constexpr const char* groupKeyProperty = "kestruneGroupKey";

// The widget of one row. A storage change becomes a StorageChangeDetail, itself made of rows.
QWidget* detailRowWidget(const DetailRow& row, const DetailRowContext& context, QWidget* parent);

// Adds the widgets of `rows` to `layout`, in order.
void addDetailRows(QLayout& layout, std::span<const DetailRow> rows,
                   const DetailRowContext& context, QWidget* parent);
void addDetailRows(QLayout& layout, const DetailRows& rows, const DetailRowContext& context,
                   QWidget* parent);

} // namespace kestrune
