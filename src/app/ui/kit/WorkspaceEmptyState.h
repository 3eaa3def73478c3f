#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/Theme.h"

#include <QWidget>

#include <string>

class QLabel;

namespace kestrune {

class SymbolView;

// The placeholder of an empty list: a large symbol in `tint`, a title and a short explanation
// (its lines centred, at most 350 px wide), centred with at least 24 px around them in whatever
// space the pane offers. Both texts wrap in a narrow pane and take the height of their lines.
class WorkspaceEmptyState final : public QWidget {
    Q_OBJECT

public:
    WorkspaceEmptyState(std::string symbol, const QString& title, const QString& detail,
                        Adaptive tint, QWidget* parent = nullptr,
                        const Icons& icons = standardIcons());

    SymbolView* symbolView() const { return symbol_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }

private:
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* detail_;
};

} // namespace kestrune
