#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace kestrune {

// A titled group that starts collapsed and shows its content below the title while expanded. The
// content is made when the group is first expanded, so a long list costs nothing until it is
// looked at; it keeps its expanded state while it is shown.
class DisclosureGroup final : public QWidget {
    Q_OBJECT

public:
    DisclosureGroup(const QString& title, std::function<QWidget*(QWidget* parent)> content,
                    QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton* toggle() const { return toggle_; }
    // Null until first expanded.
    QWidget* content() const { return content_; }

private:
    QToolButton* toggle_;
    std::function<QWidget*(QWidget*)> make_;
    QWidget* content_ = nullptr;
};

} // namespace kestrune
