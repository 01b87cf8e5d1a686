/*
 * Defines the shared vocabulary of layer data: the enumerations that classify specs, the map types
 * for samples and variant selections, the role tokens and the table of value type names. The table
 * is reached through the global SdfValueTypeNames, whose factory is the way in to the private
 * constructor. Value type names join a C++ type to a role, so the role tokens and the table belong
 * together.
 */
#ifndef PXR_USD_SDF_TYPES_H
#define PXR_USD_SDF_TYPES_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticData.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/types.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/assetPath.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/timeCode.h"
#include "pxr/usd/sdf/valueTypeName.h"

#include <iosfwd>
#include <map>

PXR_NAMESPACE_OPEN_SCOPE

/// How a prim spec contributes: defines it, overrides it, or is an abstract class.
enum SdfSpecifier { SdfSpecifierDef, SdfSpecifierOver, SdfSpecifierClass, SdfNumSpecifiers };

/// Whether an attribute may hold time samples.
enum SdfVariability { SdfVariabilityVarying, SdfVariabilityUniform, SdfNumVariabilities };

/// Who may edit an object.
enum SdfPermission { SdfPermissionPublic, SdfPermissionPrivate, SdfNumPermissions };

/// The kinds of spec a layer holds.
enum SdfSpecType {
    // Zero, so a value-initialized spec type reads as unknown. The kinds after it run from 1 to
    // 11, which makes SdfNumSpecTypes 12, a count that includes this entry; a new kind must go
    // before SdfNumSpecTypes to keep that true.
    SdfSpecTypeUnknown = 0,
    SdfSpecTypeAttribute,
    SdfSpecTypeConnection,
    SdfSpecTypeExpression,
    SdfSpecTypeMapper,
    SdfSpecTypeMapperArg,
    SdfSpecTypePrim,
    SdfSpecTypePseudoRoot,
    SdfSpecTypeRelationship,
    SdfSpecTypeRelationshipTarget,
    SdfSpecTypeVariant,
    SdfSpecTypeVariantSet,
    SdfNumSpecTypes
};

/// Time samples of one attribute: time to value.
typedef std::map<double, VtValue> SdfTimeSampleMap;
// As a std::map it holds at most one selection for each key and iterates in key order.
typedef std::map<std::string, std::string> SdfVariantSelectionMap;

/// Whether a specifier defines its prim (def or class).
inline bool SdfIsDefiningSpecifier(SdfSpecifier spec) { return spec != SdfSpecifierOver; }

// Entries without a paired string use their own spelling as the token text, so (Point) yields the
// token "Point".
#define SDF_VALUE_ROLE_NAME_TOKENS \
    (Point)(Normal)(Vector)(Color)(Frame)(Transform)(PointIndex)(EdgeIndex)(FaceIndex)(Group)(TextureCoordinate)

TF_DECLARE_PUBLIC_TOKENS(SdfValueRoleNames, SDF_API, SDF_VALUE_ROLE_NAME_TOKENS);

/// Every value type name this layer knows, scalar and array.
struct Sdf_ValueTypeNamesType {
    // Each declaration pairs a scalar name with the name of its array form.
    SdfValueTypeName Bool, BoolArray;
    SdfValueTypeName UChar, UCharArray;
    SdfValueTypeName Int, IntArray;
    SdfValueTypeName UInt, UIntArray;
    SdfValueTypeName Int64, Int64Array;
    SdfValueTypeName UInt64, UInt64Array;
    SdfValueTypeName Half, HalfArray;
    SdfValueTypeName Float, FloatArray;
    SdfValueTypeName Double, DoubleArray;
    SdfValueTypeName TimeCode, TimeCodeArray;
    SdfValueTypeName String, StringArray;
    SdfValueTypeName Token, TokenArray;
    SdfValueTypeName Asset, AssetArray;
    SdfValueTypeName Int2, Int2Array;
    SdfValueTypeName Half2, Half2Array;
    SdfValueTypeName Float2, Float2Array;
    SdfValueTypeName Double2, Double2Array;
    SdfValueTypeName Int3, Int3Array;
    SdfValueTypeName Half3, Half3Array;
    SdfValueTypeName Float3, Float3Array;
    SdfValueTypeName Double3, Double3Array;
    SdfValueTypeName Int4, Int4Array;
    SdfValueTypeName Half4, Half4Array;
    SdfValueTypeName Float4, Float4Array;
    SdfValueTypeName Double4, Double4Array;
    // The suffixes h, f and d stand for half, float and double components. Point3f has the same
    // C++ type as Float3 and differs by role, so the two names compare unequal although their
    // values are stored alike.
    SdfValueTypeName Point3h, Point3hArray;
    SdfValueTypeName Point3f, Point3fArray;
    SdfValueTypeName Point3d, Point3dArray;
    SdfValueTypeName Vector3h, Vector3hArray;
    SdfValueTypeName Vector3f, Vector3fArray;
    SdfValueTypeName Vector3d, Vector3dArray;
    SdfValueTypeName Normal3h, Normal3hArray;
    SdfValueTypeName Normal3f, Normal3fArray;
    SdfValueTypeName Normal3d, Normal3dArray;
    SdfValueTypeName Color3h, Color3hArray;
    SdfValueTypeName Color3f, Color3fArray;
    SdfValueTypeName Color3d, Color3dArray;
    SdfValueTypeName Color4h, Color4hArray;
    SdfValueTypeName Color4f, Color4fArray;
    SdfValueTypeName Color4d, Color4dArray;
    SdfValueTypeName Quath, QuathArray;
    SdfValueTypeName Quatf, QuatfArray;
    SdfValueTypeName Quatd, QuatdArray;
    SdfValueTypeName Matrix2d, Matrix2dArray;
    SdfValueTypeName Matrix3d, Matrix3dArray;
    SdfValueTypeName Matrix4d, Matrix4dArray;
    // Shares its C++ type with Matrix4d; the role is what tells them apart.
    SdfValueTypeName Frame4d, Frame4dArray;
    // Texture coordinates come with two or three components, and again differ from the plain Half2
    // or Float3 style names by role.
    SdfValueTypeName TexCoord2h, TexCoord2hArray;
    SdfValueTypeName TexCoord2f, TexCoord2fArray;
    SdfValueTypeName TexCoord2d, TexCoord2dArray;
    SdfValueTypeName TexCoord3h, TexCoord3hArray;
    SdfValueTypeName TexCoord3f, TexCoord3fArray;
    SdfValueTypeName TexCoord3d, TexCoord3dArray;

    SDF_API ~Sdf_ValueTypeNamesType();

    // Being nested, this type can reach the private constructor and members once it is defined.
    struct _Init;

private:
    // The constructor is private, so the factory needs friendship to create the table.
    friend struct Sdf_ValueTypeNamesFactory;
    Sdf_ValueTypeNamesType();
};

// The creation policy handed to TfStaticData, which calls New() when the table is first needed.
struct Sdf_ValueTypeNamesFactory {
    SDF_API static Sdf_ValueTypeNamesType *New();
};

// Built on first access rather than at program start, so code running in static initializers can
// use it regardless of initialization order. Access goes through the pointer syntax, as in
// SdfValueTypeNames->Float3.
extern SDF_API TfStaticData<Sdf_ValueTypeNamesType, Sdf_ValueTypeNamesFactory> SdfValueTypeNames;

SDF_API std::ostream &operator<<(std::ostream &, SdfSpecifier);
SDF_API std::ostream &operator<<(std::ostream &, SdfVariability);

/// The value type name of the value's type without a role (float3, not point3f); the empty name
/// for a type no value type name holds.
SDF_API SdfValueTypeName SdfGetValueTypeNameForValue(const VtValue &value);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
