#ifndef PXR_IMAGING_HD_TYPES_H
#define PXR_IMAGING_HD_TYPES_H

#include "pxr/pxr.h"
#include "pxr/imaging/hd/api.h"

#include <cstdint>

PXR_NAMESPACE_OPEN_SCOPE

/// The bits that say which data of a Hydra prim changed.
typedef uint32_t HdDirtyBits;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
