#pragma once

#include <QWidget>

class QLabel;

namespace kestrune {

// The labelled line "Search History" with whether the global search shortcut could be registered.
// Whoever owns the search controller keeps it current with setShortcutAvailable().
class SearchShortcutStatus final : public QWidget {
    Q_OBJECT

public:
    explicit SearchShortcutStatus(bool shortcutAvailable, QWidget* parent = nullptr);

    void setShortcutAvailable(bool available);
    QString value() const;

private:
    QLabel* value_;
};

} // namespace kestrune
