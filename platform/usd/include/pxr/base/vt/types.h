#ifndef PXR_BASE_VT_TYPES_H
#define PXR_BASE_VT_TYPES_H

#include "pxr/pxr.h"
#include "pxr/base/gf/half.h"
#include "pxr/base/gf/interval.h"
#include "pxr/base/gf/matrix2d.h"
#include "pxr/base/gf/matrix2f.h"
#include "pxr/base/gf/matrix3d.h"
#include "pxr/base/gf/matrix3f.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/gf/matrix4f.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/quath.h"
#include "pxr/base/gf/range1d.h"
#include "pxr/base/gf/range1f.h"
#include "pxr/base/gf/range2d.h"
#include "pxr/base/gf/range2f.h"
#include "pxr/base/gf/range3d.h"
#include "pxr/base/gf/range3f.h"
#include "pxr/base/gf/vec2d.h"
#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec2h.h"
#include "pxr/base/gf/vec2i.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3h.h"
#include "pxr/base/gf/vec3i.h"
#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/vec4h.h"
#include "pxr/base/gf/vec4i.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/array.h"

#include <cstdint>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

typedef VtArray<bool> VtBoolArray;
typedef VtArray<char> VtCharArray;
typedef VtArray<unsigned char> VtUCharArray;
typedef VtArray<short> VtShortArray;
typedef VtArray<unsigned short> VtUShortArray;
typedef VtArray<int> VtIntArray;
typedef VtArray<unsigned int> VtUIntArray;
typedef VtArray<int64_t> VtInt64Array;
typedef VtArray<uint64_t> VtUInt64Array;
typedef VtArray<GfHalf> VtHalfArray;
typedef VtArray<float> VtFloatArray;
typedef VtArray<double> VtDoubleArray;
typedef VtArray<std::string> VtStringArray;
typedef VtArray<TfToken> VtTokenArray;
typedef VtArray<GfVec2d> VtVec2dArray;
typedef VtArray<GfVec2f> VtVec2fArray;
typedef VtArray<GfVec2h> VtVec2hArray;
typedef VtArray<GfVec2i> VtVec2iArray;
typedef VtArray<GfVec3d> VtVec3dArray;
typedef VtArray<GfVec3f> VtVec3fArray;
typedef VtArray<GfVec3h> VtVec3hArray;
typedef VtArray<GfVec3i> VtVec3iArray;
typedef VtArray<GfVec4d> VtVec4dArray;
typedef VtArray<GfVec4f> VtVec4fArray;
typedef VtArray<GfVec4h> VtVec4hArray;
typedef VtArray<GfVec4i> VtVec4iArray;
typedef VtArray<GfMatrix2d> VtMatrix2dArray;
typedef VtArray<GfMatrix2f> VtMatrix2fArray;
typedef VtArray<GfMatrix3d> VtMatrix3dArray;
typedef VtArray<GfMatrix3f> VtMatrix3fArray;
typedef VtArray<GfMatrix4d> VtMatrix4dArray;
typedef VtArray<GfMatrix4f> VtMatrix4fArray;
typedef VtArray<GfQuatd> VtQuatdArray;
typedef VtArray<GfQuatf> VtQuatfArray;
typedef VtArray<GfQuath> VtQuathArray;
typedef VtArray<GfRange1d> VtRange1dArray;
typedef VtArray<GfRange1f> VtRange1fArray;
typedef VtArray<GfRange2d> VtRange2dArray;
typedef VtArray<GfRange2f> VtRange2fArray;
typedef VtArray<GfRange3d> VtRange3dArray;
typedef VtArray<GfRange3f> VtRange3fArray;
typedef VtArray<GfInterval> VtIntervalArray;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
