#include "support/MemoryPreferences.h"
#include <gtest/gtest.h>
