/*
 * Turns an "xformOp:" attribute into a 4x4 matrix, and maps between op types, names and value
 * types. The constructor derives the op type from the attribute's name through GetOpTypeEnum,
 * which searches the tokens that GetOpTypeToken returns, so one switch serves both directions. A
 * transform is read by fetching the attribute's value at a time and passing it to the static
 * GetOpTransform, which builds the matrix and inverts it for an inverse op. The matrix is built in
 * double precision, whatever precision the attribute stores.
 */
#include "pxr/usd/usdGeom/xformOp.h"

#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/quath.h"
#include "pxr/base/gf/rotation.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3h.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/usd/prim.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_DEFINE_PUBLIC_TOKENS(UsdGeomXformOpTypes, USDGEOM_XFORM_OP_TYPES);

namespace {

const std::string kNamespace = "xformOp:";
// Marks an inverse op in xformOpOrder and is not part of any attribute name, so an op and its
// inverse share one attribute. xformableOps.cpp strips the prefix with its own copy of this
// string; the two must stay equal.
const std::string kInvert = "!invert!";

// The op type of an attribute name "xformOp:<type>[:suffix]"; invalid for other names.
UsdGeomXformOp::Type typeOfName(const std::string &name) {
    if (!TfStringStartsWith(name, kNamespace))
        return UsdGeomXformOp::TypeInvalid;
    // For "xformOp:rotateX:tilt" the rest is "rotateX:tilt" and the type token "rotateX". Without
    // a suffix, find returns npos and substr takes the whole rest.
    const std::string rest = name.substr(kNamespace.size());
    return UsdGeomXformOp::GetOpTypeEnum(TfToken(rest.substr(0, rest.find(':'))));
}

// The value as doubles, whichever precision the attribute holds.
bool vec3(const VtValue &v, GfVec3d *out) {
    if (v.IsHolding<GfVec3d>())
        *out = v.UncheckedGet<GfVec3d>();
    else if (v.IsHolding<GfVec3f>())
        *out = GfVec3d(v.UncheckedGet<GfVec3f>());
    else if (v.IsHolding<GfVec3h>())
        *out = GfVec3d(v.UncheckedGet<GfVec3h>());
    else
        return false;
    return true;
}

// Single-axis rotations store their angle as a plain number, which is why they do not go through
// vec3.
bool scalar(const VtValue &v, double *out) {
    if (v.IsHolding<double>())
        *out = v.UncheckedGet<double>();
    else if (v.IsHolding<float>())
        *out = v.UncheckedGet<float>();
    else if (v.IsHolding<GfHalf>())
        *out = float(v.UncheckedGet<GfHalf>());
    else
        return false;
    return true;
}

// The angle is in degrees. SetRotate writes the whole matrix, so the default-constructed one needs
// no initial value.
GfMatrix4d rotation(const GfVec3d &axis, double degrees) { return GfMatrix4d().SetRotate(GfRotation(axis, degrees)); }

}  // namespace

UsdGeomXformOp::UsdGeomXformOp(const UsdAttribute &attr, bool isInverseOp)
    : _attr(attr), _opType(typeOfName(attr.GetName().GetString())), _isInverseOp(isInverseOp) {
    // Dropping the attribute makes an op built from any other attribute undefined, so later calls
    // need to test only the attribute and not the type as well.
    if (_opType == TypeInvalid)
        _attr = UsdAttribute();
}

bool UsdGeomXformOp::IsXformOp(const UsdAttribute &attr) { return attr && IsXformOp(attr.GetName()); }

bool UsdGeomXformOp::IsXformOp(const TfToken &attrName) { return typeOfName(attrName.GetString()) != TypeInvalid; }

// Returns a reference, hence the static empty token for the invalid type. A new op type needs a
// case here before GetOpTypeEnum or the parsing of names can recognise it.
const TfToken &UsdGeomXformOp::GetOpTypeToken(const Type opType) {
    static const TfToken invalid;
    const UsdGeomXformOpTypes_StaticTokenType &t = *UsdGeomXformOpTypes;
    switch (opType) {
    case TypeTranslate: return t.translate;
    case TypeScale: return t.scale;
    case TypeRotateX: return t.rotateX;
    case TypeRotateY: return t.rotateY;
    case TypeRotateZ: return t.rotateZ;
    case TypeRotateXYZ: return t.rotateXYZ;
    case TypeRotateXZY: return t.rotateXZY;
    case TypeRotateYXZ: return t.rotateYXZ;
    case TypeRotateYZX: return t.rotateYZX;
    case TypeRotateZXY: return t.rotateZXY;
    case TypeRotateZYX: return t.rotateZYX;
    case TypeOrient: return t.orient;
    case TypeTransform: return t.transform;
    case TypeInvalid: break;
    }
    return invalid;
}

UsdGeomXformOp::Type UsdGeomXformOp::GetOpTypeEnum(const TfToken &opTypeToken) {
    // Relies on the valid types being consecutive enum values from TypeTranslate to TypeTransform;
    // a type placed outside that range would not be found.
    for (int t = TypeTranslate; t <= TypeTransform; ++t)
        if (GetOpTypeToken(Type(t)) == opTypeToken)
            return Type(t);
    return TypeInvalid;
}

// Translate with the suffix "pivot" gives "xformOp:translate:pivot", and its inverse
// "!invert!xformOp:translate:pivot". Only the form without the prefix can name an attribute.
TfToken UsdGeomXformOp::GetOpName(const Type opType, const TfToken &opSuffix, bool inverse) {
    std::string name = kNamespace + GetOpTypeToken(opType).GetString();
    if (!opSuffix.IsEmpty())
        name += ":" + opSuffix.GetString();
    return TfToken(inverse ? kInvert + name : name);
}

TfToken UsdGeomXformOp::GetOpName() const { return _isInverseOp ? TfToken(kInvert + GetName().GetString()) : GetName(); }

// The three-axis rotations hold one angle per axis in a vector, the single-axis ones a scalar. A
// transform is Matrix4d at every precision.
SdfValueTypeName UsdGeomXformOp::GetValueTypeName(const Type opType, const Precision precision) {
    const auto &n = *SdfValueTypeNames;
    switch (opType) {
    case TypeTranslate:
    case TypeScale:
    case TypeRotateXYZ:
    case TypeRotateXZY:
    case TypeRotateYXZ:
    case TypeRotateYZX:
    case TypeRotateZXY:
    case TypeRotateZYX:
        return precision == PrecisionDouble ? n.Double3 : precision == PrecisionFloat ? n.Float3 : n.Half3;
    case TypeRotateX:
    case TypeRotateY:
    case TypeRotateZ:
        return precision == PrecisionDouble ? n.Double : precision == PrecisionFloat ? n.Float : n.Half;
    case TypeOrient:
        return precision == PrecisionDouble ? n.Quatd : precision == PrecisionFloat ? n.Quatf : n.Quath;
    case TypeTransform:
        return n.Matrix4d;
    case TypeInvalid: break;
    }
    return SdfValueTypeName();
}

UsdGeomXformOp::Precision UsdGeomXformOp::GetPrecision() const {
    const SdfValueTypeName t = _attr.GetTypeName();
    for (Precision p : {PrecisionFloat, PrecisionHalf})
        if (GetValueTypeName(_opType, p) == t)
            return p;
    return PrecisionDouble;
}

GfMatrix4d UsdGeomXformOp::GetOpTransform(Type const opType, VtValue const &opVal, bool isInverseOp) {
    GfMatrix4d m(1.0);
    GfVec3d v;
    double s = 0;
    bool ok = true;
    switch (opType) {
    // In these cases the comma expression sets the matrix only if the value had a usable type, and
    // then yields true; otherwise ok becomes false and m stays the identity.
    case TypeTranslate: ok = vec3(opVal, &v) && (m.SetTranslate(v), true); break;
    case TypeScale: ok = vec3(opVal, &v) && (m.SetScale(v), true); break;
    case TypeRotateX: ok = scalar(opVal, &s) && (m = rotation(GfVec3d(1, 0, 0), s), true); break;
    case TypeRotateY: ok = scalar(opVal, &s) && (m = rotation(GfVec3d(0, 1, 0), s), true); break;
    case TypeRotateZ: ok = scalar(opVal, &s) && (m = rotation(GfVec3d(0, 0, 1), s), true); break;
    case TypeRotateXYZ:
    case TypeRotateXZY:
    case TypeRotateYXZ:
    case TypeRotateYZX:
    case TypeRotateZXY:
    case TypeRotateZYX: {
        // The components belong to fixed axes whatever the order is: v[0] turns about X, v[1]
        // about Y and v[2] about Z. For rotateZXY with (10, 20, 30) the product is Z by 30, then X
        // by 10, then Y by 20.
        ok = vec3(opVal, &v);
        if (!ok)
            break;
        // The letters name the order: the first axis turns first (leftmost for row vectors).
        const GfMatrix4d rx = rotation(GfVec3d(1, 0, 0), v[0]), ry = rotation(GfVec3d(0, 1, 0), v[1]),
                         rz = rotation(GfVec3d(0, 0, 1), v[2]);
        switch (opType) {
        case TypeRotateXYZ: m = rx * ry * rz; break;
        case TypeRotateXZY: m = rx * rz * ry; break;
        case TypeRotateYXZ: m = ry * rx * rz; break;
        case TypeRotateYZX: m = ry * rz * rx; break;
        case TypeRotateZXY: m = rz * rx * ry; break;
        default: m = rz * ry * rx; break;
        }
        break;
    }
    case TypeOrient:
        if (opVal.IsHolding<GfQuatd>())
            m.SetRotate(opVal.UncheckedGet<GfQuatd>());
        else if (opVal.IsHolding<GfQuatf>())
            m.SetRotate(GfQuatd(opVal.UncheckedGet<GfQuatf>()));
        else if (opVal.IsHolding<GfQuath>())
            m.SetRotate(GfQuatd(opVal.UncheckedGet<GfQuath>()));
        else
            ok = false;
        break;
    case TypeTransform:
        ok = opVal.IsHolding<GfMatrix4d>();
        if (ok)
            m = opVal.UncheckedGet<GfMatrix4d>();
        break;
    case TypeInvalid: ok = false; break;
    }
    // A value of the wrong type is reported and counts as the identity, so one bad op does not
    // spoil the product of the others. The inversion below is skipped in that case.
    if (!ok) {
        TF_CODING_ERROR("Invalid value of type '%s' for xform op type '%s'", opVal.GetType().GetTypeName().c_str(),
                        GetOpTypeToken(opType).GetText());
        return GfMatrix4d(1.0);
    }
    return isInverseOp ? m.GetInverse() : m;
}

GfMatrix4d UsdGeomXformOp::GetOpTransform(UsdTimeCode time) const {
    // An op without a value counts as the identity.
    VtValue v;
    // Unlike a value of the wrong type, a missing one is not reported. The check also covers an
    // undefined op.
    if (!IsDefined() || !_attr.Get(&v, time))
        return GfMatrix4d(1.0);
    return GetOpTransform(_opType, v, _isInverseOp);
}

bool UsdGeomXformOp::MightBeTimeVarying() const { return _attr && _attr.ValueMightBeTimeVarying(); }

// For an undefined op this returns false and leaves the vector untouched.
bool UsdGeomXformOp::GetTimeSamples(std::vector<double> *times) const { return _attr && _attr.GetTimeSamples(times); }

size_t UsdGeomXformOp::GetNumTimeSamples() const { return _attr ? _attr.GetNumTimeSamples() : 0; }

PXR_NAMESPACE_CLOSE_SCOPE
