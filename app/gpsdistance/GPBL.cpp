// The one instance of GPBL.
#include "app/gpsdistance/GPBL.h"

GPBL &GPBL::sharedInstance() {
    // A function-local static is initialised once, and callers racing for it wait for that.
    static GPBL instance;
    return instance;
}
