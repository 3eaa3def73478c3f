#include "app/ui/kit/ApplicationRequests.h"

namespace kestrune {

ApplicationRequests& ApplicationRequests::shared() {
    static ApplicationRequests requests;
    return requests;
}

} // namespace kestrune
