// The groom of a fur-node prim: its groom file and the groom pose stored on the prim itself.
#include <YMavoFur.h>
#include <YMavoGroomFileIO.h>
#include <YMavoStrandAttributes.h>
#include <YMavoSubd.h>
#include <nurbs/YBasisCurveConvert.h>
#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec2d.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec3h.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "procedural/MavoFurNodeQuery.h"
#include "schema/furNode.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

const std::string kPosePrefix = "mavoFur:groomPose:";
const TfToken kPoseNamespace("mavoFur:groomPose");
const TfToken kPosePoints("mavoFur:groomPose:points");

// Flag word of an attribute the pose adds: follows the strand set, interpolated, exported as a
// primitive variable.
constexpr unsigned kExtraAttrFlags = 0x63;
constexpr unsigned kFollowsStrandSet = 0x1;

template <class A>
bool readPose(const UsdPrim& prim, const char* name, A& out) {
    const UsdAttribute attr = prim.GetAttribute(TfToken(kPosePrefix + name));
    return attr && attr.Get(&out, UsdTimeCode::EarliestTime());
}

template <class A>
std::size_t poseCount(const UsdPrim& prim, const char* name) {
    A a;
    return readPose(prim, name, a) ? a.size() : 0;
}

std::uint8_t halfToByte(GfHalf h) {
    // The largest float below 0.5 rounds halves down as the groom files do.
    const float v = static_cast<float>(h) * 255.0f + 0.49999997f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
}

std::uint8_t colourByte(float c) {
    if (!(c < 1.0f)) return c != c ? 0 : 255;
    if (!(c > 0.0f)) return 0;
    return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
}

// The USD element type each strand-attribute value type is read from, and its conversion.
template <class T>
struct PoseElement;
#define MAVO_POSE_COPY(T, U)                                       \
    template <>                                                    \
    struct PoseElement<T> {                                        \
        using Type = U;                                            \
        static T convert(const U& u) { return static_cast<T>(u); } \
    };
MAVO_POSE_COPY(int, int)
MAVO_POSE_COPY(unsigned int, unsigned int)
MAVO_POSE_COPY(unsigned char, unsigned char)
MAVO_POSE_COPY(float, float)
MAVO_POSE_COPY(double, double)
#undef MAVO_POSE_COPY
template <>
struct PoseElement<Yvec2<float>> {
    using Type = GfVec2f;
    static Yvec2<float> convert(const GfVec2f& u) { return Yvec2<float>(u[0], u[1]); }
};
template <>
struct PoseElement<Yvec2<double>> {
    using Type = GfVec2d;
    static Yvec2<double> convert(const GfVec2d& u) { return Yvec2<double>(u[0], u[1]); }
};
template <>
struct PoseElement<Yvec3<float>> {
    using Type = GfVec3f;
    static Yvec3<float> convert(const GfVec3f& u) { return Yvec3<float>(u[0], u[1], u[2]); }
};
template <>
struct PoseElement<Yvec3<double>> {
    using Type = GfVec3d;
    static Yvec3<double> convert(const GfVec3d& u) { return Yvec3<double>(u[0], u[1], u[2]); }
};
template <>
struct PoseElement<YFraction1> {
    using Type = GfHalf;
    static YFraction1 convert(const GfHalf& h) { return YFraction1(halfToByte(h)); }
};
template <>
struct PoseElement<YSubdF1Index> {
    using Type = unsigned int;
    static YSubdF1Index convert(unsigned int u) { return YSubdF1Index(static_cast<std::uint32_t>(u)); }
};
template <>
struct PoseElement<YMavoColour3<unsigned char>> {
    using Type = GfVec3h;
    static YMavoColour3<unsigned char> convert(const GfVec3h& c) {
        return YMavoColour3<unsigned char>(colourByte(float(c[0])), colourByte(float(c[1])),
                                           colourByte(float(c[2])));
    }
};

// Fills one strand attribute from the pose attribute of the same name, d values per strand.
template <class T>
struct AttrImportFunctor {
    static void Eval(YMavoStrandAttributes::Attribute<T>& attr, const UsdPrim& prim, std::size_t n) {
        if (!(attr.flags() & kFollowsStrandSet)) return;
        VtArray<typename PoseElement<T>::Type> values;
        if (!readPose(prim, attr.name().c_str(), values)) return;
        const std::uint32_t d = static_cast<std::uint32_t>(values.size() / n);
        if (d == 0) return;
        attr.setDim(d);
        attr.updateNumStrands(n);
        std::vector<T>& out = attr.values();
        const std::size_t count = std::min(out.size(), n * std::size_t(d));
        for (std::size_t k = 0; k < count; ++k) out[k] = PoseElement<T>::convert(values[k]);
    }
};

// The strand-attribute type id an extra pose attribute's value asks for, or -1.
int discoverTypeId(const VtValue& v) {
    if (v.IsHolding<VtArray<int>>()) return 0;
    if (v.IsHolding<VtArray<unsigned int>>()) return 1;
    if (v.IsHolding<VtArray<std::int64_t>>()) return 2;
    if (v.IsHolding<VtArray<std::uint64_t>>()) return 3;
    if (v.IsHolding<VtArray<unsigned char>>()) return 4;
    if (v.IsHolding<VtArray<float>>()) return 6;
    if (v.IsHolding<VtArray<double>>()) return 7;
    if (v.IsHolding<VtArray<GfVec2f>>()) return 8;
    if (v.IsHolding<VtArray<GfVec2d>>()) return 9;
    if (v.IsHolding<VtArray<GfVec3f>>()) return 10;
    if (v.IsHolding<VtArray<GfVec3d>>()) return 11;
    if (v.IsHolding<VtArray<GfHalf>>()) return 12;
    if (v.IsHolding<VtArray<GfVec3h>>()) return 14;
    return -1;
}

// Vertices the fur keeps of t stored ones: t × ratio rounded, at least 2, at most t. A ratio that
// is NaN or not positive keeps 2.
std::size_t keptVertices(std::size_t t, float ratio) {
    if (!(ratio > 0.0f)) return std::min<std::size_t>(t, 2);
    const double u = static_cast<double>(static_cast<float>(t) * ratio) + 0.5;
    if (!(u < static_cast<double>(t))) return t;
    return std::min(t, std::max<std::size_t>(2, static_cast<std::size_t>(u)));
}

bool rootsOnSurface(const YMavoSubd& surface, const VtArray<unsigned int>& roots, std::size_t n) {
    if (surface.numFaces() == 0) return false;
    for (std::size_t s = 0; s < n; ++s) {
        const YSubdF1Index f(roots[s]);
        if (f.face() >= surface.numFaces() || f.subFace() >= surface.faceCornerCount(f.face())) return false;
    }
    return true;
}

}  // namespace

/// Rebuilds `fur` from the prim's groom pose. Everything is read and checked before the fur is
/// touched: the fur is unchanged unless the whole pose is imported. `onFileSurface` allows the pose
/// without fur geometry of its own onto the surface that a groom file has just given the fur.
/// True only when the strands were rebuilt and the fur geometry became the fur's surface.
static bool InitFurFromGroomPoseAttributes(YMavoFur& fur, const UsdPrim& prim, float vertexRatio,
                                           bool onFileSurface, bool& strandsRebuilt) {
    strandsRebuilt = false;
    if (!prim.IsValid()) return false;
    VtArray<unsigned int> roots;
    const std::size_t flagsCount = poseCount<VtArray<unsigned char>>(prim, "Flags");
    const std::size_t rootsCount = readPose(prim, "RootSubdF1Index", roots) ? roots.size() : 0;
    const std::size_t paramsCount = poseCount<VtArray<GfVec2f>>(prim, "RootSubdF1Params");
    VtArray<GfVec2f> uvs;
    if (!readPose(prim, "RootSubdTextureUV", uvs)) return false;
    const std::size_t n = std::min({flagsCount, rootsCount, paramsCount, uvs.size()});
    if (n == 0) return false;
    VtArray<GfVec3f> points;
    if (!readPose(prim, "points", points)) return false;
    const std::size_t t = points.size() / n;
    if (t < 2) return false;
    const std::size_t kept = keptVertices(t, vertexRatio);

    // The fur geometry goes into a staged surface; the roots are checked against the surface the
    // strands will stand on before any strand is built.
    YMavoSubd staged;
    bool haveGeometry = false;
    {
        const UsdRelationship rel = jentra::MavoUsdFurNode(prim).GetFurGeoRel();
        SdfPathVector targets;
        if (rel && rel.GetForwardedTargets(&targets) && !targets.empty()) {
            const UsdPrim geo = prim.GetStage()->GetPrimAtPath(targets[0]);
            haveGeometry = geo.IsValid() && MavoUtils::UsdMeshToSubd(staged, geo);
        }
    }
    if (!haveGeometry && !onFileSurface) return false;
    if (!rootsOnSurface(haveGeometry ? staged : fur.subd(), roots, n)) return false;
    YBasisCurveConvert::Converter<float> converter;
    if (kept != t && !YBasisCurveConvert::MakeConverter(
                         converter, t + 2, YBasisCurveConvert::Basis::BSpline, 1, kept + 2,
                         YBasisCurveConvert::Basis::BSpline, 1,
                         YBasisCurveConvert::SourcePhantomEnds | YBasisCurveConvert::TargetPhantomEnds))
        return false;

    // From here on the fur changes.
    if (haveGeometry) {
        fur.subd() = std::move(staged);
        fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    }
    fur.numVerticesPerStrand(kept);
    fur.startUpdatingStrands();
    fur.deleteStrands(0, true);
    YMavoStrandAttributes& table = fur.attributes();
    for (const UsdAttribute& attr : prim.GetAttributes()) {
        if (attr.GetNamespace().GetString().rfind(kPoseNamespace.GetString(), 0) != 0 ||
            attr.GetName() == kPosePoints)
            continue;
        VtValue value;
        if (!attr.Get(&value, UsdTimeCode::EarliestTime())) continue;
        const std::uint32_t d = static_cast<std::uint32_t>(value.GetArraySize() / n);
        const int typeId = discoverTypeId(value);
        if (d == 0 || typeId < 0) continue;
        if (YMavoStrandAttributes::AttributeInterface* created = table.createAttributeFromTypeId(
                attr.GetBaseName().GetText(), d, static_cast<unsigned>(typeId)))
            created->setFlags(kExtraAttrFlags);
    }
    table.map<AttrImportFunctor>(prim, n);

    auto& positions = fur.vertexBuffer().positions;
    fur.vertexBuffer().resize(n * kept);
    static_assert(sizeof(Yvec3<float>) == sizeof(GfVec3f), "positions are packed float triples");
    if (kept == t) {
        std::memcpy(positions.data(), points.cdata(), n * t * sizeof(GfVec3f));
    } else {
        const Yvec3<float>* source = reinterpret_cast<const Yvec3<float>*>(points.cdata());
        for (std::size_t s = 0; s < n; ++s) converter.solve(positions.data() + s * kept, source + s * t);
    }
    strandsRebuilt = fur.resetNumStrands(n);
    fur.stopUpdatingStrands(0x1F);
    if (!strandsRebuilt || !haveGeometry) return false;
    fur.rebuildStrandFaces(false);
    const float density =
        static_cast<float>((static_cast<double>(n) + 0.5) / static_cast<double>(fur.calculateTotalArea()));
    fur.density() = density;
    fur.renderDensity() = density;
    return true;
}

bool MavoFurNodeQuery::readStrandWidth(YMavoFur& fur) const {
    float width = 0, tipScale = 0, tipScaleOffset = 0;
    if (!widthAttr || !widthAttr.Get(&width, UsdTimeCode::Default())) return false;
    if (!tipScaleAttr || !tipScaleAttr.Get(&tipScale, UsdTimeCode::Default())) return false;
    if (!tipScaleOffsetAttr || !tipScaleOffsetAttr.Get(&tipScaleOffset, UsdTimeCode::Default())) return false;
    fur.width(width);
    fur.tipScale(tipScale);
    fur.tipScaleOffset(tipScaleOffset);
    return true;
}

bool MavoFurNodeQuery::readGroomPose(YMavoFur& fur) const {
    const UsdPrim prim = furNodePrim();
    float vertexRatio = 1.0f;
    const UsdAttribute ratioAttr = jentra::MavoUsdFurNode(prim).GetVertexRatioAttr();
    if (!ratioAttr || !ratioAttr.Get(&vertexRatio, UsdTimeCode::Default())) vertexRatio = 1.0f;
    bool fileRead = false;
    SdfAssetPath asset;
    if (groomFilePathAttr && groomFilePathAttr.Get(&asset, UsdTimeCode::Default()) &&
        !asset.GetResolvedPath().empty()) {
        if (YMavoGroomFileIO::read(fur, asset.GetResolvedPath(), vertexRatio) != 0) return false;
        fileRead = true;
    }
    bool rebuilt = false;
    const bool poseWithSurface = InitFurFromGroomPoseAttributes(fur, prim, vertexRatio, fileRead, rebuilt);
    if (!poseWithSurface && !fileRead) return false;
    fur.shouldGrowTotallyFresh() = false;
    float length = 0, angle = 0;
    if (rootExtLengthAttr && rootExtLengthAttr.Get(&length, UsdTimeCode::Default()) && rootExtMinAngleAttr &&
        rootExtMinAngleAttr.Get(&angle, UsdTimeCode::Default()))
        fur.updateRootExtensions(length, angle, 1);
    return true;
}
