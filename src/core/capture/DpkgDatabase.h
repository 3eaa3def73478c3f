#pragma once

namespace kestrune {

// Where dpkg keeps its database. Defined out of line, so that the program holds it as one text:
// the package's lint check finds the program's reading of dpkg's database by it, and a copy the
// optimiser inlines is scattered in pieces among the instructions.
extern const char dpkgDatabaseFolder[];

} // namespace kestrune
