#include "MavoStrandAttrExport.h"

#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec2d.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec3h.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/attribute.h>

#include <string>

#include "YFraction1.h"
#include "YMavoColour3.h"
#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"
#include "YSubdF1Index.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace MavoUsd {

float fractionByteAsHalf(std::uint8_t byte) { return float(GfHalf(float(byte) * 0.003921569f)); }

float colourByteAsHalf(std::uint8_t byte) { return float(GfHalf(float(byte) / 255.0f)); }

namespace {

// The USD element type and value-type name of each strand value type, and the conversion.
template <class T>
struct ExportElement;
#define MAVO_EXPORT_COPY(T, U, NAME)                             \
    template <>                                                  \
    struct ExportElement<T> {                                    \
        using Type = U;                                          \
        static const SdfValueTypeName& typeName() { return NAME; } \
        static U convert(const T& v) { return static_cast<U>(v); } \
    };
MAVO_EXPORT_COPY(int, int, SdfValueTypeNames->IntArray)
MAVO_EXPORT_COPY(unsigned int, unsigned int, SdfValueTypeNames->UIntArray)
MAVO_EXPORT_COPY(unsigned char, unsigned char, SdfValueTypeNames->UCharArray)
MAVO_EXPORT_COPY(float, float, SdfValueTypeNames->FloatArray)
MAVO_EXPORT_COPY(double, double, SdfValueTypeNames->DoubleArray)
#undef MAVO_EXPORT_COPY
template <>
struct ExportElement<Yvec2<float>> {
    using Type = GfVec2f;
    static const SdfValueTypeName& typeName() { return SdfValueTypeNames->Float2Array; }
    static GfVec2f convert(const Yvec2<float>& v) { return GfVec2f(v[0], v[1]); }
};
template <>
struct ExportElement<Yvec2<double>> {
    using Type = GfVec2d;
    static const SdfValueTypeName& typeName() { return SdfValueTypeNames->Double2Array; }
    static GfVec2d convert(const Yvec2<double>& v) { return GfVec2d(v[0], v[1]); }
};
template <>
struct ExportElement<Yvec3<float>> {
    using Type = GfVec3f;
    static const SdfValueTypeName& typeName() { return SdfValueTypeNames->Float3Array; }
    static GfVec3f convert(const Yvec3<float>& v) { return GfVec3f(v[0], v[1], v[2]); }
};
template <>
struct ExportElement<Yvec3<double>> {
    using Type = GfVec3d;
    static const SdfValueTypeName& typeName() { return SdfValueTypeNames->Double3Array; }
    static GfVec3d convert(const Yvec3<double>& v) { return GfVec3d(v[0], v[1], v[2]); }
};
template <>
struct ExportElement<YFraction1> {
    using Type = GfHalf;
    static const SdfValueTypeName& typeName() { return SdfValueTypeNames->HalfArray; }
    static GfHalf convert(const YFraction1& v) { return GfHalf(fractionByteAsHalf(v.value)); }
};
template <>
struct ExportElement<YSubdF1Index> {
    using Type = unsigned int;
    static const SdfValueTypeName& typeName() { return SdfValueTypeNames->UIntArray; }
    static unsigned int convert(const YSubdF1Index& v) { return v.value; }
};
template <>
struct ExportElement<YMavoColour3<unsigned char>> {
    using Type = GfVec3h;
    static const SdfValueTypeName& typeName() { return SdfValueTypeNames->Color3hArray; }
    static GfVec3h convert(const YMavoColour3<unsigned char>& c) {
        return GfVec3h(GfHalf(colourByteAsHalf(c.r)), GfHalf(colourByteAsHalf(c.g)), GfHalf(colourByteAsHalf(c.b)));
    }
};

template <class T>
struct AttrExportFunctor {
    static void Eval(const YMavoStrandAttributes::Attribute<T>& attribute, UsdPrim& prim) {
        if (!(attribute.flags() & YMavoStrandAttributes::GroomFile)) return;
        using E = ExportElement<T>;
        UsdAttribute usdAttr = prim.CreateAttribute(TfToken("mavoFur:groomPose:" + attribute.name()), E::typeName(),
                                                    false, SdfVariabilityUniform);
        const std::size_t count = std::size_t(attribute.numStrands()) * attribute.dim();
        const std::vector<T>& stored = attribute.values();
        VtArray<typename E::Type> out(count);
        for (std::size_t k = 0; k < count && k < stored.size(); ++k) out[k] = E::convert(stored[k]);
        usdAttr.Set(out, UsdTimeCode::Default());
    }
};

}  // namespace

void ExportStrandAttributes(const YMavoStrandAttributes& attributes, UsdPrim& prim) {
    attributes.map<AttrExportFunctor>(prim);
}

namespace {

std::uint64_t storedStrandValueBytes(const YMavoFur& fur) {
    unsigned long count = 0, bytes = 0;
    fur.attributes().getSerializedAttrSize(count, bytes);
    return bytes;
}

}  // namespace

std::uint64_t GroomPoseTextBytes(const YMavoFur& fur) {
    return 3 * (40 * std::uint64_t(fur.vertexBuffer().positions.size()) + 12 * storedStrandValueBytes(fur));
}

std::uint64_t GroomPoseExportBytes(const YMavoFur& fur) {
    // A point: 12 bytes in the array and in the layer. A stored byte: 2 in each.
    return 2 * 12 * std::uint64_t(fur.vertexBuffer().positions.size()) + 2 * 2 * storedStrandValueBytes(fur) +
           GroomPoseTextBytes(fur);
}

void ExportGroomPose(const YMavoFur& fur, UsdPrim& prim) {
    ExportStrandAttributes(fur.attributes(), prim);
    UsdAttribute points = prim.CreateAttribute(TfToken("mavoFur:groomPose:points"), SdfValueTypeNames->Float3Array,
                                               false, SdfVariabilityUniform);
    const auto& positions = fur.vertexBuffer().positions;
    VtArray<GfVec3f> values(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        values[i] = GfVec3f(positions[i][0], positions[i][1], positions[i][2]);
    points.Set(values, UsdTimeCode::Default());
}

}  // namespace MavoUsd
