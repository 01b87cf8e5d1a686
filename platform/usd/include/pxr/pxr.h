#ifndef PXR_H
#define PXR_H

// Version and namespace frame of the host layer: OpenUSD 21.08, the release whose UsdImaging
// still images through UsdImagingDelegate (see the layer's README). Code written against USD
// opens its scope with these macros and names the public namespace `pxr`, which brings in the
// versioned internal one as the real headers do.
#define PXR_MAJOR_VERSION 0
#define PXR_MINOR_VERSION 21
#define PXR_PATCH_VERSION 8
#define PXR_VERSION 2108

#define PXR_USE_NAMESPACES 1
#define PXR_NS pxr
#define PXR_INTERNAL_NS pxrInternal_v0_21__pxrReserved__
#define PXR_NS_GLOBAL ::PXR_NS

namespace PXR_INTERNAL_NS {}
namespace PXR_NS {
using namespace PXR_INTERNAL_NS;
}

#define PXR_NAMESPACE_OPEN_SCOPE namespace PXR_INTERNAL_NS {
#define PXR_NAMESPACE_CLOSE_SCOPE }
#define PXR_NAMESPACE_USING_DIRECTIVE using namespace PXR_NS;

// The layer is a USD built with Python (its script modules and Python support headers are always
// there), so it says so as such a build's pxr.h does.
#define PXR_PYTHON_SUPPORT_ENABLED

#endif
