#pragma once

#include "app/platform/Icons.h"

#include <QToolButton>

#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// One option: its identifier (unique in the menu) and its display title.
using ChoiceOption = std::pair<std::string, std::string>;

// "Title: choice", the choice being the title of the first option whose identifier is the
// selection, else the selection itself.
std::string choiceMenuLabel(const std::string& title, const std::string& selection,
                            const std::vector<ChoiceOption>& options);

struct ChoiceMenuItem {
    std::string identifier;
    std::string title;
    bool checked;

    bool operator==(const ChoiceMenuItem&) const = default;
};

// One item per option in the given order; the selected one carries the checkmark.
std::vector<ChoiceMenuItem> choiceMenuItems(const std::string& selection,
                                            const std::vector<ChoiceOption>& options);

struct ChoiceMenuLook {
    qreal fillOpacity;
    qreal borderOpacity;

    bool operator==(const ChoiceMenuLook&) const = default;
};

ChoiceMenuLook choiceMenuLook(bool hovered);

// A small pop-up menu for one of a few named options, its label "Title: choice". The selection
// lives with the owner: choosing an item only emits `chosen`, and the label and checkmark change
// when the owner calls setSelection. Titles are data and shown verbatim.
class CompactChoiceMenu final : public QToolButton {
    Q_OBJECT

public:
    CompactChoiceMenu(std::string title, std::vector<ChoiceOption> options,
                      QWidget* parent = nullptr, const Icons& icons = standardIcons());

    void setSelection(std::string selection);
    const std::string& selection() const { return selection_; }
    // New titles (say, one naming a number of days the user changed): the label follows at once,
    // the open menu the next time it opens.
    void setOptions(std::vector<ChoiceOption> options);
    const std::vector<ChoiceOption>& options() const { return options_; }
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void chosen(const std::string& identifier);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString label() const;
    void showLabel();
    void rebuildMenu();

    std::string title_;
    std::vector<ChoiceOption> options_;
    std::string selection_;
    const Icons& icons_;
    bool hovered_ = false;
};

// Menu and button texts treat "&" as a shortcut marker; data texts double it.
QString withoutShortcutMarkers(const std::string& text);

} // namespace kestrune
