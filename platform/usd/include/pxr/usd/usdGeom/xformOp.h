#ifndef PXR_USD_USD_GEOM_XFORM_OP_H
#define PXR_USD_USD_GEOM_XFORM_OP_H

#include "pxr/pxr.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usdGeom/api.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

#define USDGEOM_XFORM_OP_TYPES                                                                     \
    (translate)(scale)(rotateX)(rotateY)(rotateZ)(rotateXYZ)(rotateXZY)(rotateYXZ)(rotateYZX)       \
    (rotateZXY)(rotateZYX)(orient)(transform)((resetXformStack, "!resetXformStack!"))

/// The op type names used in xformOp attribute names, and the reset marker of xformOpOrder.
TF_DECLARE_PUBLIC_TOKENS(UsdGeomXformOpTypes, USDGEOM_API, USDGEOM_XFORM_OP_TYPES);

/// One transform operation: an attribute named "xformOp:<type>[:<suffix>]", used forwards or (as
/// "!invert!xformOp:...") inverted, in the order xformOpOrder gives.
class UsdGeomXformOp {
public:
    enum Type {
        TypeInvalid,
        TypeTranslate,
        TypeScale,
        TypeRotateX,
        TypeRotateY,
        TypeRotateZ,
        TypeRotateXYZ,
        TypeRotateXZY,
        TypeRotateYXZ,
        TypeRotateYZX,
        TypeRotateZXY,
        TypeRotateZYX,
        TypeOrient,
        TypeTransform
    };
    enum Precision { PrecisionDouble, PrecisionFloat, PrecisionHalf };

    UsdGeomXformOp() = default;
    /// The op of the attribute, if its name is an op name; inverted when isInverseOp.
    USDGEOM_API explicit UsdGeomXformOp(const UsdAttribute &attr, bool isInverseOp = false);

    /// Whether the attribute's name is in the "xformOp:" namespace with a known op type.
    USDGEOM_API static bool IsXformOp(const UsdAttribute &attr);
    USDGEOM_API static bool IsXformOp(const TfToken &attrName);
    /// "xformOp:<type>[:<suffix>]", with "!invert!" in front for an inverse op.
    USDGEOM_API static TfToken GetOpName(const Type opType, const TfToken &opSuffix = TfToken(),
                                         bool inverse = false);
    USDGEOM_API static const TfToken &GetOpTypeToken(const Type opType);
    USDGEOM_API static Type GetOpTypeEnum(const TfToken &opTypeToken);
    USDGEOM_API static SdfValueTypeName GetValueTypeName(const Type opType, const Precision precision);
    /// The matrix of an op value (row-vector convention; rotations in degrees; the rotateXYZ
    /// family turns about the first axis first); the inverse for an inverse op.
    USDGEOM_API static GfMatrix4d GetOpTransform(Type const opType, VtValue const &opVal, bool isInverseOp = false);

    USDGEOM_API TfToken GetOpName() const;
    Type GetOpType() const { return _opType; }
    USDGEOM_API Precision GetPrecision() const;
    bool IsInverseOp() const { return _isInverseOp; }
    const UsdAttribute &GetAttr() const { return _attr; }
    const TfToken &GetName() const { return _attr.GetName(); }
    bool IsDefined() const { return _opType != TypeInvalid && _attr; }
    explicit operator bool() const { return IsDefined(); }

    template <class T>
    bool Get(T *value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return _attr.Get(value, time);
    }
    template <class T>
    bool Set(T const &value, UsdTimeCode time = UsdTimeCode::Default()) const {
        if (_isInverseOp) {
            TF_CODING_ERROR("Cannot set a value on the inverse xformOp '%s'", GetOpName().GetText());
            return false;
        }
        return _attr.Set(value, time);
    }
    /// The op's matrix at the time; identity when it has no value.
    USDGEOM_API GfMatrix4d GetOpTransform(UsdTimeCode time) const;
    USDGEOM_API bool MightBeTimeVarying() const;
    USDGEOM_API bool GetTimeSamples(std::vector<double> *times) const;
    USDGEOM_API size_t GetNumTimeSamples() const;

    bool operator==(const UsdGeomXformOp &o) const {
        return _attr == o._attr && _isInverseOp == o._isInverseOp;
    }

private:
    UsdAttribute _attr;
    Type _opType = TypeInvalid;
    bool _isInverseOp = false;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
