#ifndef PXR_BASE_GF_HALF_H
#define PXR_BASE_GF_HALF_H

#include "pxr/pxr.h"

#include <Imath/half.h>

#include <cstddef>

// Argument lookup finds a half's hash in Imath's namespace, where the type lives.
namespace IMATH_INTERNAL_NAMESPACE {
inline size_t hash_value(const half &h) { return h.bits(); }
}

PXR_NAMESPACE_OPEN_SCOPE

// The 16-bit float is Imath's, bit for bit the OpenEXR half USD ships.
namespace pxr_half {
using half = IMATH_INTERNAL_NAMESPACE::half;
}

/// A 16-bit IEEE float.
typedef pxr_half::half GfHalf;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
