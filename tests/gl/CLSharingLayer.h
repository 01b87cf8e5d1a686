#pragma once
// A small OpenCL layer of the tests that offers cl_khr_gl_sharing over a device that has none (pocl here),
// so that the hair tables' path through images shared with GL runs on this machine. The layer defines the
// OpenCL entry points it changes in the test program itself, ahead of the ICD loader's, and forwards
// everything else. While it is off, every call goes straight through.
//
// Offered: cl_khr_gl_sharing in the devices' extension text; contexts on a GL context (the GL properties
// are taken off before the device sees them); images made from GL textures of the hair tables' formats
// (16-bit float luminance, luminance-alpha and RGBA, 2-D and 3-D, level 0); acquiring such an image reads
// the texture into it, releasing it writes the image back into the texture, both on the calling thread
// with the GL context current.
#include <cstddef>

namespace clsharing {

/// Offers GL sharing for as long as it lives.
class Offer {
public:
    Offer();
    ~Offer();
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;
};

struct Counts {
    std::size_t sharingContexts = 0;  ///< contexts made on a GL context
    const void* lastGLContext = nullptr;  ///< the GL context handle the last of them was given
    std::size_t images = 0;  ///< images made from GL textures
    std::size_t acquisitions = 0;
    std::size_t releases = 0;
    std::size_t refused = 0;  ///< calls the layer answered with an error
};
/// What the layer has done since the process started.
Counts counts();

}  // namespace clsharing
