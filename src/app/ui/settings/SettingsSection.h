#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>

#include <optional>
#include <string>

class QVBoxLayout;

namespace kestrune {

// One group of the settings form: a header, then its rows top to bottom.
class SettingsSection final : public QFrame {
    Q_OBJECT

public:
    // Both draw the same: a form has one header style.
    enum class Header { heading, plainTitle };

    SettingsSection(const QString& title, Header header, QWidget* parent = nullptr);

    // Fills `pane` with one new section, edge to edge; the pane owns it.
    static SettingsSection* filling(QWidget& pane, const QString& title, Header header);

    // Adds a row below the others; the section takes it.
    void addRow(QWidget* row);
    // Adds a row with `label` at the leading edge and `control` at the trailing one.
    void addRow(QWidget* label, QWidget* control);

private:
    QVBoxLayout* rows_;
};

// A secondary note: the secondary font and colour (following the appearance), wrapped, shown as
// plain text.
class SecondaryLabel final : public QLabel {
    Q_OBJECT

public:
    explicit SecondaryLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColour();
};

// A failure reported under a control: the secondary font, red, wrapped, shown as plain text;
// hidden while it has no text.
class ErrorNote final : public QLabel {
    Q_OBJECT

public:
    explicit ErrorNote(QWidget* parent = nullptr);

    void setError(const std::optional<std::string>& error);
};

} // namespace kestrune
