#ifndef USDPYSUPPORT_VALUE_TYPES_H
#define USDPYSUPPORT_VALUE_TYPES_H

// The value types that cross between Python and VtValue, scalar and array. Each entry is
// USDPY_VALUE_TYPE(C++ type, Python name of its array class).

#include "pxr/pxr.h"
#include "pxr/base/gf/vec2d.h"
#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec2i.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3i.h"
#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/vec4i.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/array.h"
#include "pxr/usd/sdf/assetPath.h"

#include <cstdint>
#include <string>

#define USDPY_VALUE_TYPES(X)                                                                     \
    X(bool, BoolArray)                                                                           \
    X(unsigned char, UCharArray)                                                                 \
    X(int, IntArray)                                                                             \
    X(unsigned int, UIntArray)                                                                   \
    X(int64_t, Int64Array)                                                                       \
    X(uint64_t, UInt64Array)                                                                     \
    X(float, FloatArray)                                                                         \
    X(double, DoubleArray)                                                                       \
    X(std::string, StringArray)                                                                  \
    X(PXR_NS::TfToken, TokenArray)                                                               \
    X(PXR_NS::SdfAssetPath, AssetArray)                                                          \
    X(PXR_NS::GfVec2i, Vec2iArray)                                                               \
    X(PXR_NS::GfVec3i, Vec3iArray)                                                               \
    X(PXR_NS::GfVec4i, Vec4iArray)                                                               \
    X(PXR_NS::GfVec2f, Vec2fArray)                                                               \
    X(PXR_NS::GfVec3f, Vec3fArray)                                                               \
    X(PXR_NS::GfVec4f, Vec4fArray)                                                               \
    X(PXR_NS::GfVec2d, Vec2dArray)                                                               \
    X(PXR_NS::GfVec3d, Vec3dArray)                                                               \
    X(PXR_NS::GfVec4d, Vec4dArray)

#endif
