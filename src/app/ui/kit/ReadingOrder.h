#pragma once

class QWidget;

namespace kestrune {

// Makes Tab go through the controls inside `root` in the order its layouts show them, top to
// bottom and leading to trailing, rather than in the order they were made: rows added later, or
// a part made after the one below it, otherwise come last. Hidden controls keep their place for
// when they show. A scroll area it passes takes no Tab stop of its own: Tab goes to what it
// holds. Windows inside (sheets, dialogs) keep their own order. Call again after rows change.
void followReadingOrder(QWidget& root);

} // namespace kestrune
