#pragma once

class QLabel;

namespace kestrune {

// Makes the label's text selectable by mouse and keyboard, as setTextInteractionFlags does, but
// builds the text control that selection needs (a whole text document per label) only when the
// pointer first enters the label. A column of many values then costs what plain labels cost; the
// label joins the focus chain from then on, as a value is selected with the pointer first.
void makeSelectableOnDemand(QLabel& label);

} // namespace kestrune
