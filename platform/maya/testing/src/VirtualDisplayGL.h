#pragma once
// The GLX side of the frame driver, used while the virtual X display runs.
#include <string>

namespace mayasim {

// Makes the GLX context on the virtual display current with a drawable of at least the given size.
bool glxCurrent(int width, int height, std::string* error);
// Releases the GLX context from this thread, if it is current.
void releaseGLX();

}  // namespace mayasim
