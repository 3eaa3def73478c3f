#pragma once

class QLayout;

namespace kestrune {

// Empties a layout of what it holds; its widgets are hidden at once and deleted later, so a row
// whose own click rebuilt the list is still there when that click ends.
void removeRowsLater(QLayout& layout);

} // namespace kestrune
