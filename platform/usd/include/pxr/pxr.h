#ifndef PXR_H
#define PXR_H

// Version and namespace frame of the host layer. Code written against USD opens its scope with
// these macros and keeps building when the namespace name changes.
#define PXR_MAJOR_VERSION 0
#define PXR_MINOR_VERSION 24
#define PXR_PATCH_VERSION 5
#define PXR_VERSION 2405

#define PXR_USE_NAMESPACES 1
#define PXR_NS pxr
#define PXR_INTERNAL_NS pxr
#define PXR_NS_GLOBAL ::PXR_NS

#define PXR_NAMESPACE_OPEN_SCOPE namespace PXR_INTERNAL_NS {
#define PXR_NAMESPACE_CLOSE_SCOPE }
#define PXR_NAMESPACE_USING_DIRECTIVE using namespace PXR_NS;

#endif
