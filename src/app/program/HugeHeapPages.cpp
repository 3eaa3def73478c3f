#include "app/program/HugeHeapPages.h"

#ifdef KESTRUNE_MIMALLOC
#include <mimalloc.h>
#endif

namespace kestrune {

void useHugeHeapPages() {
#ifdef KESTRUNE_MIMALLOC
    mi_option_set_enabled(mi_option_large_os_pages, true);
#endif
}

bool heapCanUseHugePages() {
#ifdef KESTRUNE_MIMALLOC
    return true;
#else
    return false;
#endif
}

} // namespace kestrune
