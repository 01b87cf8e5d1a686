#pragma once
// Leak checking in the sanitizer build, done before the GL driver winds down.

namespace mayasim {

// Called once a GL context exists. In an AddressSanitizer build it runs the leak check from an exit
// handler registered now, so it runs before the driver's own teardown: the checker's end-of-process pass
// would otherwise stop the process's threads while Mesa's rendering threads are exiting, and its tracer
// can die there (the run then aborts with no leak to show). The check is the same one, with every
// object of the program still alive; the end-of-process pass then does nothing. Elsewhere it does nothing.
void checkLeaksBeforeTheDriverExits();

}  // namespace mayasim
