#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace kestrune {

// A disclosure group: a title with an arrow that opens and closes the content below it. It starts
// collapsed, and the content is made the first time the group opens, so a collapsed group (a long
// list not looked at) costs only its title.
class DisclosureGroup final : public QWidget {
    Q_OBJECT

public:
    using ContentMaker = std::function<QWidget*(QWidget* parent)>;

    DisclosureGroup(const QString& title, ContentMaker makeContent, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    QToolButton* toggle() const { return toggle_; }
    // Nothing until the group first opens.
    QWidget* content() const { return content_; }

signals:
    void expandedChanged(bool expanded);

protected:
    void changeEvent(QEvent* event) override;

private:
    ContentMaker makeContent_;
    QToolButton* toggle_;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
};

} // namespace kestrune
