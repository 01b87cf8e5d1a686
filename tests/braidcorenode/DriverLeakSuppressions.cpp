// The leak checker of the sanitizer build, told about Mesa's software rasteriser: a frame that draws
// the core node's instanced debris leaves a one-time block inside the driver (about 180 kB, the same
// for any number of instances, allocated and lost by the driver's own code) that nothing of ours
// holds or can free. Only the driver's module is named, so a leak in our code is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
