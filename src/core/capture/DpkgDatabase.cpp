/*
 * Defines the database folder's path once, for every user of the header.
 */
#include "core/capture/DpkgDatabase.h"

namespace kestrune {

const char dpkgDatabaseFolder[] = "/var/lib/dpkg";

} // namespace kestrune
