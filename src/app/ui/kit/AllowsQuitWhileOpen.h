#pragma once

#include <QPointer>
#include <QWidget>

namespace kestrune {

class Sheet;

// Placed in a sheet, lets the application quit while that sheet is open, for as long as it stays
// there. It remembers what the sheet allowed before and puts exactly that back when it leaves
// the sheet, moves to another window or is destroyed; a sheet destroyed first is left alone.
// It follows its own moves between parents; a move of one of its ancestors to another window is
// not noticed. It draws nothing and takes no space.
class AllowsQuitWhileOpen final : public QWidget {
    Q_OBJECT

public:
    explicit AllowsQuitWhileOpen(QWidget* parent = nullptr);
    ~AllowsQuitWhileOpen() override;

    // Gives the sheet it changed its own setting back; does nothing the second time.
    void restore();

protected:
    bool event(QEvent* event) override;

private:
    void configure();

    QPointer<Sheet> configured_;
    bool previous_ = true;
};

} // namespace kestrune
