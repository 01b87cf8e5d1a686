#include "DriverExit.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define MAYASIM_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAYASIM_LEAK_CHECKER 1
#endif
#endif

#ifdef MAYASIM_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace mayasim {

void checkLeaksBeforeTheDriverExits() {
#ifdef MAYASIM_LEAK_CHECKER
    // Exit handlers run in the reverse order of their registration: this one, registered after the
    // driver has loaded and made its context, runs before the driver's.
    static const bool registered = std::atexit([] { __lsan_do_leak_check(); }) == 0;
    (void)registered;
#endif
}

}  // namespace mayasim
